/** The note colours in menu order: the id is the "colour" field's value, the name is shown. */
export const colourPalette = [
  { id: 'default', name: 'No colour' },
  { id: 'red', name: 'Coral' },
  { id: 'orange', name: 'Peach' },
  { id: 'yellow', name: 'Sand' },
  { id: 'green', name: 'Mint' },
  { id: 'teal', name: 'Sage' },
  { id: 'blue', name: 'Fog' },
  { id: 'darkblue', name: 'Storm' },
  { id: 'purple', name: 'Dusk' },
  { id: 'pink', name: 'Blossom' },
  { id: 'brown', name: 'Clay' },
  { id: 'grey', name: 'Chalk' },
] as const;
