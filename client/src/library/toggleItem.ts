import * as Y from 'yjs';
import { changeNote } from '../docs/noteDocs';
import { previewItem } from '../model/preview';
import type { NoteRecord, PreviewItem } from '../model/records';
import { canEdit } from '../model/user';

/**
 * Whether the map is an item the preview shows so. The map is read as the preview reads it, so
 * a tick another client wrote as "yes" or 1 shows open and is found open: ticking it then ticks.
 */
const isItem = (item: Y.Map<unknown>, wanted: PreviewItem): boolean => {
  const shown = previewItem(item);
  return shown.text === wanted.text && shown.checked === wanted.checked;
};

/**
 * The document's item that the preview shows at that position. The preview follows the
 * document a moment late, so the map now at that position may be another item (one was added
 * or moved elsewhere meanwhile). Then the item is recognised by its text and state: the preview
 * shows it as the n-th of its equals, so it is the document's n-th of them. When the document
 * has no such item any more, there is nothing to tick.
 */
function itemShownAt(items: Y.Array<unknown>, preview: readonly PreviewItem[], position: number) {
  const wanted = preview[position]!;
  const maps = items.toArray().filter((item): item is Y.Map<unknown> => item instanceof Y.Map);
  const there = maps[position];
  if (there && isItem(there, wanted)) return there;
  const same = (shown: PreviewItem) =>
    shown.text === wanted.text && shown.checked === wanted.checked;
  const nth = preview.slice(0, position).filter(same).length;
  return maps.filter((item) => isItem(item, wanted))[nth];
}

/**
 * Ticks or unticks the checklist item shown at that position of the note's preview, in the
 * note's document. A position the preview does not have, or an item that is gone, does nothing.
 */
export function toggleItem(note: NoteRecord, position: number): void {
  const wanted = note.preview.items[position];
  if (!wanted || !canEdit(note)) return;
  changeNote(note, (doc) => {
    const item = itemShownAt(doc.getArray('items'), note.preview.items, position);
    item?.set('checked', !wanted.checked);
  });
}
