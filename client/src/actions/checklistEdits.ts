/** The More menu's edits of a checklist, each one change of the note. */
import * as Y from 'yjs';
import { changeNote } from '../docs/noteDocs';
import type { NoteRecord } from '../model/records';

const itemsOf = (doc: Y.Doc): Y.Array<unknown> => doc.getArray('items');
const ticked = (item: unknown): item is Y.Map<unknown> =>
  item instanceof Y.Map && item.get('checked') === true;

export function untickAll(note: NoteRecord): void {
  changeNote(note, (doc) => {
    for (const item of itemsOf(doc).toArray()) if (ticked(item)) item.set('checked', false);
  });
}

export function removeTicked(note: NoteRecord): void {
  changeNote(note, (doc) => {
    const items = itemsOf(doc);
    // From the last to the first, so the positions still to visit stay where they were.
    for (let index = items.length - 1; index >= 0; index--) {
      if (ticked(items.get(index))) items.delete(index, 1);
    }
  });
}
