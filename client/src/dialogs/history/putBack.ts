import * as Y from 'yjs';
import { itemId, itemValues, newItem } from '../../docs/itemValues';
import { changeNote } from '../../docs/noteDocs';
import type { NoteRecord } from '../../model/records';

/**
 * Replaces the note's title, body and items by the version's, in one local change, so that it
 * is saved, shown by an open editor at once and sent by the next sync. The note's fields stay.
 * Items go as plain values read as a copy of the note reads them (an item without an id gets
 * one); everything is read from the version before the note is touched. Throws when the change
 * cannot be made.
 */
export function putVersionBack(note: NoteRecord, version: Y.Doc): void {
  const title = version.getText('title').toString();
  const body = version
    .getXmlFragment('body')
    .toArray()
    .filter((node) => node instanceof Y.XmlElement || node instanceof Y.XmlText)
    .map((node) => node.clone());
  const items = version
    .getArray<unknown>('items')
    .toArray()
    .filter((item): item is Y.Map<unknown> => item instanceof Y.Map)
    .map((item) => newItem(itemId(item) || crypto.randomUUID(), itemValues(item)));
  changeNote(note, (doc) => {
    const docTitle = doc.getText('title');
    docTitle.delete(0, docTitle.length);
    docTitle.insert(0, title);
    const docBody = doc.getXmlFragment('body');
    docBody.delete(0, docBody.length);
    docBody.insert(0, body);
    const docItems = doc.getArray('items');
    docItems.delete(0, docItems.length);
    docItems.insert(0, items);
  });
}
