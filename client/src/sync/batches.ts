/** Limits of one push request. */
export const BATCH_NOTES = 100;
export const BATCH_STATE_BYTES = 4_000_000;

/**
 * Takes the next batch from the front of `pending` (which it shortens). A batch takes another
 * note while it holds fewer than 100 and the states already in it sum to less than 4,000,000
 * bytes; the test comes before each note, so a batch always takes at least one note and a large
 * note still joins a batch below the limit, which may then end far above it.
 */
export function takeBatch<T>(pending: T[], stateBytes: (item: T) => number): T[] {
  const batch: T[] = [];
  let bytes = 0;
  while (pending.length > 0 && batch.length < BATCH_NOTES && bytes < BATCH_STATE_BYTES) {
    const item = pending.shift()!;
    batch.push(item);
    bytes += stateBytes(item);
  }
  return batch;
}
