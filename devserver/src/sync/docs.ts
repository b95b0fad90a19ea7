import * as Y from 'yjs';
import { badRequest } from '../http/errors.ts';

/**
 * A document to work on here and drop. Its guid is never stored or sent, and making a random
 * one costs dozens of calls of the random source per document, for each note of a push.
 */
function scratchDoc(): Y.Doc {
  return new Y.Doc({ guid: 'scratch' });
}

/** The update of a new, empty document. */
export const EMPTY_STATE: Uint8Array = Y.encodeStateAsUpdate(new Y.Doc());

export function toBase64(bytes: Uint8Array): string {
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('base64');
}

/** A standard, padded base64 text holding a Yjs v1 update. */
export function decodeUpdate(text: string, what: string): Uint8Array {
  if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) {
    throw badRequest(`${what} must be standard base64.`);
  }
  const bytes = new Uint8Array(Buffer.from(text, 'base64'));
  try {
    Y.decodeUpdate(bytes);
  } catch {
    throw badRequest(`${what} is not a Yjs update.`);
  }
  return bytes;
}

/** Whether content whose dependencies are missing waits in the document's store. */
function hasWaiting(doc: Y.Doc): boolean {
  const store = doc.store as unknown as { pendingStructs: unknown; pendingDs: unknown };
  return Boolean(store.pendingStructs || store.pendingDs);
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(
    Buffer.from(b.buffer, b.byteOffset, b.byteLength),
  );
}

/**
 * Folds updates into a stored state. `changed` is false when the updates add nothing (already
 * known content), so that such a push neither counts as a write nor makes a version.
 */
export function applyUpdates(
  state: Uint8Array,
  updates: Uint8Array[],
): { state: Uint8Array; changed: boolean } {
  if (updates.length === 0) return { state, changed: false };
  const doc = scratchDoc();
  try {
    Y.applyUpdate(doc, state);
    let integrated = false;
    doc.on('update', () => {
      integrated = true;
    });
    // Content whose dependencies are missing waits in the store, emits no update event, and
    // must be kept, not dropped. What waited before is measured so that the same waiting
    // update pushed again is known to add nothing.
    const waitingBefore = hasWaiting(doc) ? Y.encodeStateAsUpdate(doc) : null;
    for (const update of updates) Y.applyUpdate(doc, update);
    if (!integrated && !hasWaiting(doc)) return { state, changed: false };
    const after = Y.encodeStateAsUpdate(doc);
    if (!integrated && waitingBefore && sameBytes(waitingBefore, after)) {
      return { state, changed: false };
    }
    return { state: after, changed: true };
  } catch {
    throw badRequest('A document update does not fit the stored note.');
  } finally {
    doc.destroy();
  }
}

export function mergeUpdates(updates: Uint8Array[]): Uint8Array {
  return updates.length === 1 ? updates[0]! : Y.mergeUpdates(updates);
}

/** The title text of a note document ("" when it has none). */
export function noteTitle(state: Uint8Array): string {
  const doc = scratchDoc();
  try {
    Y.applyUpdate(doc, state);
    return doc.getText('title').toString().trim();
  } catch {
    // A damaged document or a "title" of another type: no title rather than a failed call.
    return '';
  } finally {
    doc.destroy();
  }
}
