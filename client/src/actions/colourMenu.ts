import type { NoteRecord } from '../model/records';
import { noteColour } from '../model/fields';
import { setNoteField } from '../model/setters';
import { el } from '../ui/el';
import { icon } from '../ui/icons';
import { closeMenu, menu } from '../ui/menu';
import { colourPalette } from './palette';

/** Opens the note's colour swatches beside the anchor; a swatch sets the colour and closes. */
export function colourMenu(anchor: HTMLElement, note: NoteRecord): void {
  const current = noteColour(note);
  const swatches = el(
    'div',
    { class: 'swatches', role: 'radiogroup', 'aria-label': 'Colour' },
    colourPalette.map(({ id, name }) => {
      const on = id === current;
      return el(
        'button',
        {
          type: 'button',
          class: on ? 'swatch on' : 'swatch',
          role: 'radio',
          'data-colour': id,
          title: name,
          'aria-label': name,
          'aria-checked': on ? 'true' : 'false',
          onclick: () => {
            setNoteField(note, 'colour', id);
            closeMenu();
          },
        },
        on && icon('check', 16),
      );
    }),
  );
  menu(anchor, swatches);
}
