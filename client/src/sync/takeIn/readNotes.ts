/** The take-in worker's one task: reading the documents of a page's new notes. */
import { readNewDocument } from '../../docs/newDocument';
import { mergeRegisters } from '../../model/registers';
import { fromBase64 } from '../base64';
import type { ReadReply, ReadRequest } from './messages';

export function readNotes(request: ReadRequest): ReadReply {
  const documents: ReadReply['documents'] = [];
  for (const note of request.notes) {
    try {
      // The registers of a note new to the device, as taking it in makes them (for its tags).
      const u = mergeRegisters({}, note.u ?? {});
      documents.push([note.id, readNewDocument(note.id, note.updates.map(fromBase64), { u })]);
    } catch {
      // The page reads it itself, and meets the same fault where it can report it.
    }
  }
  return { batch: request.batch, documents };
}
