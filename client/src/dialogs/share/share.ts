// The entry of the "share" chunk, loaded when sharing is first opened.
export { shareNote, shareNotebook } from './shareEntries';
export { shareDialog } from './shareDialog';
