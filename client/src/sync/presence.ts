/**
 * The presence relay between an open note's awareness record (y-protocols) and the live
 * channel: local changes go out, changes from elsewhere come in with the origin "remote" so
 * that they are never sent back.
 */
import { applyAwarenessUpdate, encodeAwarenessUpdate, type Awareness } from 'y-protocols/awareness';
import { REMOTE_ORIGIN } from '../docs/origin';
import { fromBase64, toBase64 } from './base64';
import { closeLiveNote, openLiveNote, sendAwareness } from './liveChannel';

interface AwarenessChange {
  added: number[];
  updated: number[];
  removed: number[];
}

const relayed = new Map<string, Awareness>();

/**
 * Announces the note on the live channel and sends every local presence change of its
 * awareness record, renewals included. Answers the operation that stops relaying and gives
 * the note up.
 */
export function relayPresence(noteId: string, awareness: Awareness): () => void {
  const onUpdate = (change: AwarenessChange, origin: unknown) => {
    if (origin === REMOTE_ORIGIN) return;
    const clients = [...change.added, ...change.updated, ...change.removed];
    sendAwareness(noteId, toBase64(encodeAwarenessUpdate(awareness, clients)));
  };
  relayed.set(noteId, awareness);
  awareness.on('update', onUpdate);
  openLiveNote(noteId);
  return () => {
    awareness.off('update', onUpdate);
    if (relayed.get(noteId) !== awareness) return;
    relayed.delete(noteId);
    closeLiveNote(noteId);
  };
}

/**
 * Applies presence from elsewhere to the note's awareness record when an editor has the note
 * open; otherwise, or when the update cannot be read, nothing changes.
 */
export function applyRemoteAwareness(noteId: string, update: string): void {
  const awareness = relayed.get(noteId);
  if (!awareness) return;
  let bytes: Uint8Array;
  try {
    bytes = fromBase64(update);
  } catch {
    return;
  }
  try {
    applyAwarenessUpdate(awareness, bytes, REMOTE_ORIGIN);
  } catch {
    // A damaged update from the service must not break the channel's message handling.
  }
}
