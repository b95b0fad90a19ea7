import * as Y from 'yjs';
import { NOTE_STATE_LIMIT } from '../sync/noteLimit';

/**
 * Whether a note whose document `fill` writes fits one push. The importers ask before they make
 * the note: a note made and taken away afterwards could meanwhile be pushed, with its files.
 */
export function fitsOnePush(fill: (doc: Y.Doc) => void): boolean {
  const doc = new Y.Doc();
  try {
    fill(doc);
    return Y.encodeStateAsUpdate(doc).byteLength <= NOTE_STATE_LIMIT;
  } finally {
    doc.destroy();
  }
}
