/**
 * Reading a note's whole document as the notes service sends it to a device that has none of
 * it: its state, state vector and preview. A pure step of its own, so that a pull can have it
 * done off the page's thread (see sync/takeIn).
 */
import * as Y from 'yjs';
import { computePreview } from '../model/preview';
import type { NotePreview, NoteRecord } from '../model/records';
import { REMOTE_ORIGIN } from './origin';

export interface NewDocument {
  /** The note's stored state: the service's copy. */
  state: Uint8Array;
  /** The state vector of that copy, all of it acknowledged. */
  vector: Uint8Array;
  preview: NotePreview;
  /** The copy holds anything at all; a note's edited time moves only then. */
  changed: boolean;
}

/** Reads the updates (the whole document); the record supplies the tags of the search text. */
export function readNewDocument(
  id: string,
  updates: readonly Uint8Array[],
  note: Pick<NoteRecord, 'u'>,
): NewDocument {
  const state = updates.length === 1 ? updates[0]! : Y.mergeUpdates([...updates]);
  // A guid given rather than made: a random one costs dozens of calls of the random source,
  // for each note of a pull, and this document is dropped at once.
  const doc = new Y.Doc({ guid: id });
  try {
    let preview!: NotePreview;
    // The preview is read in the same transaction: reading a part of the document the first
    // time otherwise makes a transaction of its own.
    const changed = applyChanges(doc, state, () => {
      preview = computePreview(doc, note);
    });
    // Made from the service's copy alone, the document holds its state vector already.
    return { state, vector: Y.encodeStateVector(doc), preview, changed };
  } finally {
    doc.destroy();
  }
}

/**
 * Applies a remote update, then runs `then` in the same transaction, and tells whether the
 * document changed, by the test Yjs makes before it announces an update. An "update" listener
 * would have Yjs encode every applied update again only to be told that much: a good part of
 * the cost of taking in a pulled note.
 */
export function applyChanges(doc: Y.Doc, update: Uint8Array, then?: () => void): boolean {
  let changed = false;
  const onTransaction = (transaction: Y.Transaction): void => {
    changed ||=
      transaction.deleteSet.clients.size > 0 ||
      [...transaction.afterState].some(
        ([client, clock]) => transaction.beforeState.get(client) !== clock,
      );
  };
  doc.on('afterTransaction', onTransaction);
  try {
    doc.transact(() => {
      Y.applyUpdate(doc, update, REMOTE_ORIGIN);
      then?.();
    }, REMOTE_ORIGIN);
  } finally {
    doc.off('afterTransaction', onTransaction);
  }
  return changed;
}
