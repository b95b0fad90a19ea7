import * as Y from 'yjs';
import { changeNote } from '../docs/noteDocs';
import type { AttachmentInfo } from '../files';
import type { NoteRecord } from '../model/records';

/** Appends an attachment element for the stored file at the end of the note's body. */
export function attachToNote(note: NoteRecord, info: AttachmentInfo): void {
  changeNote(note, (doc) => {
    // The size stays a number, as the editor's node keeps it.
    const element = new Y.XmlElement<Record<string, string | number>>('attachment');
    element.setAttribute('id', info.id);
    element.setAttribute('name', info.name);
    element.setAttribute('mime', info.mime);
    element.setAttribute('size', info.size);
    doc.getXmlFragment('body').push([element as unknown as Y.XmlElement]);
  });
}
