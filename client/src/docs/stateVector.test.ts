import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { withSeed } from '../testing/seededRandom.mjs';
import {
  emptyState,
  emptyStateVector,
  mergeStateVectors,
  readStateVector,
  writeStateVector,
} from './stateVector';

const vector = (entries: [number, number][]): Uint8Array => writeStateVector(new Map(entries));

describe('writeStateVector', () => {
  it.each<[string, [number, number][], number[]]>([
    ['the empty vector', [], [0]],
    ['client 5 at clock 300', [[5, 300]], [1, 5, 172, 2]],
    [
      'entries by descending client',
      [
        [1, 1],
        [300, 2],
        [7, 0],
      ],
      [3, 172, 2, 2, 7, 0, 1, 1],
    ],
    ['a clock beyond 32 bits', [[1, 2 ** 35]], [1, 1, 128, 128, 128, 128, 128, 1]],
  ])('%s', (_case, entries, bytes) => {
    expect([...vector(entries)]).toEqual(bytes);
  });

  it('writes what Yjs writes for the same map (property)', () => {
    withSeed((random) => {
      const widths = [2 ** 7, 2 ** 14, 2 ** 21, 2 ** 32, 2 ** 53];
      for (let round = 0; round < 300; round++) {
        const map = new Map<number, number>();
        const size = random.int(12);
        for (let i = 0; i < size; i++) {
          const client = Math.floor(random.next() * random.pick(widths));
          map.set(client, Math.floor(random.next() * random.pick(widths)));
        }
        const ours = writeStateVector(map);
        expect([...ours]).toEqual([...Y.encodeStateVector(map)]);
        expect(readStateVector(ours)).toEqual(Y.decodeStateVector(ours));
      }
    });
  });

  it('refuses what is not a whole number from 0', () => {
    expect(() => vector([[1, -1]])).toThrow(RangeError);
    expect(() => vector([[1.5, 1]])).toThrow('not 1.5');
  });
});

describe('readStateVector', () => {
  it('takes an empty byte array for the empty vector and names a cut-off number', () => {
    expect(readStateVector(new Uint8Array())).toEqual(new Map());
    expect(() => readStateVector(new Uint8Array([1, 5, 172]))).toThrow(
      'The state vector ends in the middle of a number.',
    );
  });

  it('reads what Yjs encodes for a document', () => {
    const doc = new Y.Doc();
    doc.getText('title').insert(0, 'hello');
    const encoded = Y.encodeStateVector(doc);
    expect(readStateVector(encoded)).toEqual(Y.decodeStateVector(encoded));
  });
});

describe('mergeStateVectors', () => {
  const v = vector([
    [2, 10],
    [9, 4],
  ]);
  it.each<[string, Uint8Array, Uint8Array, [number, number][]]>([
    [
      'the empty vector and v',
      emptyStateVector(),
      v,
      [
        [9, 4],
        [2, 10],
      ],
    ],
    [
      'an empty byte array and v',
      new Uint8Array(),
      v,
      [
        [9, 4],
        [2, 10],
      ],
    ],
    [
      'v and the empty vector',
      v,
      new Uint8Array([0]),
      [
        [9, 4],
        [2, 10],
      ],
    ],
    [
      'per-client maximum, clients of either side kept',
      vector([
        [2, 12],
        [9, 1],
        [5, 5],
      ]),
      vector([
        [9, 4],
        [2, 10],
        [1, 2 ** 40],
      ]),
      [
        [9, 4],
        [5, 5],
        [2, 12],
        [1, 2 ** 40],
      ],
    ],
  ])('%s', (_case, a, b, expected) => {
    expect([...mergeStateVectors(a, b)]).toEqual([...vector(expected)]);
  });
});

describe('emptyState', () => {
  it('is the update of a new document and changes nothing when applied', () => {
    expect([...emptyState()]).toEqual([...Y.encodeStateAsUpdate(new Y.Doc())]);
    const doc = new Y.Doc();
    doc.getText('title').insert(0, 'kept');
    const before = Y.encodeStateAsUpdate(doc);
    let updates = 0;
    doc.on('update', () => (updates += 1));
    Y.applyUpdate(doc, emptyState());
    expect(updates).toBe(0);
    expect([...Y.encodeStateAsUpdate(doc)]).toEqual([...before]);
  });
});
