/**
 * Yjs v1 state vectors, written and read here so that client ids and clocks beyond 32 bits
 * survive: a count, then (client, clock) pairs by descending client, all unsigned variable-length
 * integers of 7 bits per byte, least significant group first.
 */

export type StateVector = Map<number, number>;

/** The v1 update of a new, empty document. */
export function emptyState(): Uint8Array {
  return new Uint8Array([0, 0]);
}

/** The empty state vector. */
export function emptyStateVector(): Uint8Array {
  return new Uint8Array([0]);
}

/** Encodes a map from client id to clock, byte for byte as Yjs's own encoder does. */
export function writeStateVector(vector: ReadonlyMap<number, number>): Uint8Array {
  const out: number[] = [];
  writeVarUint(out, vector.size);
  const entries = [...vector.entries()].sort((a, b) => b[0] - a[0]);
  for (const [client, clock] of entries) {
    writeVarUint(out, client);
    writeVarUint(out, clock);
  }
  return Uint8Array.from(out);
}

/** Decodes a state vector; an empty byte array is the empty vector. */
export function readStateVector(bytes: Uint8Array): StateVector {
  const vector: StateVector = new Map();
  if (bytes.length === 0) return vector;
  const reader = { bytes, pos: 0 };
  const count = readVarUint(reader);
  for (let i = 0; i < count; i++) {
    const client = readVarUint(reader);
    vector.set(client, readVarUint(reader));
  }
  return vector;
}

/** The per-client maximum of two state vectors. */
export function mergeStateVectors(a: Uint8Array, b: Uint8Array): Uint8Array {
  const merged = readStateVector(a);
  for (const [client, clock] of readStateVector(b)) {
    merged.set(client, Math.max(merged.get(client) ?? 0, clock));
  }
  return writeStateVector(merged);
}

function writeVarUint(out: number[], value: number): void {
  if (!Number.isSafeInteger(value) || value < 0) {
    throw new RangeError(`A state vector holds only whole numbers from 0, not ${value}.`);
  }
  // Division rather than shifts: shifts would cut the value to 32 bits.
  let rest = value;
  while (rest > 0x7f) {
    out.push(0x80 | (rest % 0x80));
    rest = Math.floor(rest / 0x80);
  }
  out.push(rest);
}

function readVarUint(reader: { bytes: Uint8Array; pos: number }): number {
  let value = 0;
  let scale = 1;
  while (reader.pos < reader.bytes.length) {
    const byte = reader.bytes[reader.pos++]!;
    value += (byte & 0x7f) * scale;
    if (byte < 0x80) return value;
    scale *= 0x80;
    if (value > Number.MAX_SAFE_INTEGER) {
      throw new RangeError('A state vector holds a number beyond the safe integer range.');
    }
  }
  throw new RangeError('The state vector ends in the middle of a number.');
}
