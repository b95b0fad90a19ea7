import type { NoteRecord } from './records';

export const UNTITLED = 'Untitled note';

/**
 * What lists call the note: its title, else the first line of its text, the first item, the
 * first file's name, else "Untitled note". A title of spaces is still a title here.
 */
export function displayTitle(note: NoteRecord): string {
  const { title, text, items, files } = note.preview;
  return (
    [title, text.split('\n', 1)[0], items[0]?.text, files[0]?.name].find(
      (candidate) => candidate !== undefined && candidate !== '',
    ) ?? UNTITLED
  );
}

/** True for a note without title, text, item text or files (white space counts as nothing). */
export function isEmptyNote(note: NoteRecord): boolean {
  const { title, text, items, files } = note.preview;
  return (
    title.trim() === '' &&
    text.trim() === '' &&
    items.every((item) => item.text.trim() === '') &&
    files.length === 0
  );
}
