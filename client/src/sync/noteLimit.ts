import type { NoteRecord } from '../model/records';

/** Largest push request the notes service takes, in bytes. */
export const PUSH_REQUEST_LIMIT = 67_108_864;

/**
 * Largest note state one push can carry. A note the service lacks travels whole, as base64 (four
 * bytes for three) beside its fields, for which 1 MiB is left. A note above it could never be
 * sent, so the importers refuse to make one.
 */
export const NOTE_STATE_LIMIT = Math.floor((PUSH_REQUEST_LIMIT - 1_048_576) / 4) * 3;

/** What an import says of a note it made above the limit and took away again. */
export const TOO_LARGE_TO_IMPORT = `too large to sync (a note can hold up to ${Math.floor(
  NOTE_STATE_LIMIT / 1_048_576,
)} MB), not imported`;

/**
 * Notes the service refused as too large, each with what it was when refused. Sent again as it
 * is, it would only be refused again, at the cost of its whole size on every run; it waits
 * until it changes here, and the rest of the push, and the pull, go on without it.
 */
interface Refused {
  state: Uint8Array;
  pf: NoteRecord['pf'];
  pu: NoteRecord['pu'];
}

const refused = new WeakMap<NoteRecord, Refused>();

/** Remembers that the service refused the note as it was sent. */
export function markTooLarge(note: NoteRecord, sent: Refused): void {
  refused.set(note, { state: sent.state, pf: sent.pf, pu: sent.pu });
}

/** Whether the note is as it was when the service refused it for its size. */
export function refusedAsTooLarge(note: NoteRecord): boolean {
  const mark = refused.get(note);
  // Records replace their state and register maps whole when they change.
  return (
    mark !== undefined && mark.state === note.state && mark.pf === note.pf && mark.pu === note.pu
  );
}
