import type { NoteRecord } from '../model/records';

/**
 * Arrays up to this many bytes are worth a copy. Beyond it a buffer object's own cost is a small
 * part of the array, and the copy's is not; a note the service refused for its size also keeps
 * its very state, which tells that it has not changed since (see sync/noteLimit).
 */
export const COMPACT_BYTES_UP_TO = 16_384;

const worthCopying = (bytes: unknown): bytes is Uint8Array =>
  bytes instanceof Uint8Array && bytes.byteLength <= COMPACT_BYTES_UP_TO;

/**
 * Gives the note's small byte arrays copies without a buffer object of their own.
 *
 * The web view gives every byte array that a structured copy hands over (a read from the store,
 * a worker's answer), or that it copies into the store, a buffer object of its own: some
 * hundreds of bytes beside the bytes, and there are two a note, 30 MiB over 30,000 notes. A
 * copy made by the script goes without one until something asks for its buffer.
 *
 * A state with local updates outstanding is an accessor (see docs/localState) and stays as it
 * is: reading it would merge them, and they are merged when the note is next saved anyway.
 */
export function compactBytes(note: NoteRecord): void {
  const state = Object.getOwnPropertyDescriptor(note, 'state');
  if (state && 'value' in state && worthCopying(state.value)) note.state = state.value.slice();
  if (worthCopying(note.acked)) note.acked = note.acked.slice();
}
