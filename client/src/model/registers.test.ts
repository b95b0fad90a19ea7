import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RegisterMap } from './records';
import { fieldValue, jsonText, mergeRegisters, nextStamp } from './registers';
import { withSeed } from '../testing/seededRandom.mjs';

describe('fieldValue', () => {
  const map: RegisterMap = { colour: { v: 'red', t: 1 }, reminder: { v: null, t: 2 } };
  it.each([
    ['a register', 'colour', undefined, 'red'],
    ['a register holding null', 'reminder', 'fallback', null],
    ['a missing register without fallback', 'tags', undefined, undefined],
    ['a missing register with fallback', 'tags', [], []],
    ['a name of Object.prototype', 'toString', 'none', 'none'],
  ])('%s', (_case, name, fallback, expected) => {
    expect(fieldValue(map, name, fallback)).toEqual(expected);
  });
});

describe('nextStamp', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['no register', undefined, 1_000_000],
    ['an older register', { v: 1, t: 5 }, 1_000_000],
    ['a register set this very millisecond', { v: 1, t: 1_000_000 }, 1_000_001],
    ['a register from a clock ahead', { v: 1, t: 9_000_000 }, 9_000_001],
  ])('after %s', (_case, register, expected) => {
    expect(nextStamp(register)).toBe(expected);
  });
});

describe('mergeRegisters', () => {
  it.each<[string, RegisterMap, RegisterMap, RegisterMap]>([
    [
      'the later stamp wins either way',
      { colour: { v: 'red', t: 2 } },
      { colour: { v: 'blue', t: 3 } },
      { colour: { v: 'blue', t: 3 } },
    ],
    [
      'an older incoming register loses',
      { colour: { v: 'red', t: 5 } },
      { colour: { v: 'blue', t: 3 } },
      { colour: { v: 'red', t: 5 } },
    ],
    [
      'equal stamps: the greater JSON text wins ("red" over "blue")',
      { colour: { v: 'blue', t: 3 } },
      { colour: { v: 'red', t: 3 } },
      { colour: { v: 'red', t: 3 } },
    ],
    [
      'equal stamps: the local register stays when its text is greater',
      { colour: { v: 'red', t: 3 } },
      { colour: { v: 'blue', t: 3 } },
      { colour: { v: 'red', t: 3 } },
    ],
    [
      'equal stamps of different types compare as JSON text (null over a quoted text)',
      { notebook: { v: 'a', t: 3 } },
      { notebook: { v: null, t: 3 } },
      { notebook: { v: null, t: 3 } },
    ],
    [
      'a field only in the incoming map is added, one only in the local map stays',
      { pinned: { v: true, t: 1 } },
      { tags: { v: ['x'], t: 1 } },
      { pinned: { v: true, t: 1 }, tags: { v: ['x'], t: 1 } },
    ],
  ])('%s', (_case, local, incoming, expected) => {
    const localCopy = structuredClone(local);
    const incomingCopy = structuredClone(incoming);
    expect(mergeRegisters(local, incoming)).toEqual(expected);
    expect(local).toEqual(localCopy);
    expect(incoming).toEqual(incomingCopy);
  });

  it('leaves the local map as it is when nothing comes in', () => {
    const local = { colour: { v: 'red', t: 2 } };
    expect(mergeRegisters(local, {})).toBe(local);
  });

  it('keeps a field named __proto__ as a field', () => {
    const incoming = JSON.parse('{"__proto__": {"v": 1, "t": 1}}') as RegisterMap;
    const merged = mergeRegisters({}, incoming);
    expect(Object.keys(merged)).toEqual(['__proto__']);
    expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
  });

  it('gives the same map whatever the order of merging (property)', () => {
    withSeed((random) => {
      const fields = ['kind', 'colour', 'notebook', 'tags'];
      const values = ['red', 'blue', null, true, 3, ['a'], ['a', 'b'], { at: 'x' }];
      for (let round = 0; round < 200; round++) {
        const maps: RegisterMap[] = Array.from({ length: 2 + random.int(4) }, () => {
          const map: Record<string, { v: unknown; t: number }> = {};
          for (const field of fields) {
            // Few distinct stamps, so that ties are common.
            if (random.next() < 0.7) map[field] = { v: random.pick(values), t: random.int(3) };
          }
          return map;
        });
        const reference = maps.reduce((acc, map) => mergeRegisters(acc, map), {});
        const shuffled = [...maps].sort(() => random.next() - 0.5);
        const merged = shuffled.reduce((acc, map) => mergeRegisters(acc, map), {});
        // Merging a map into itself or a later result changes nothing either.
        const again = mergeRegisters(merged, shuffled[random.int(shuffled.length)]!);
        const key = (map: RegisterMap): string =>
          jsonText(Object.fromEntries(Object.entries(map).sort(([a], [b]) => (a < b ? -1 : 1))));
        expect(key(merged)).toBe(key(reference));
        expect(key(again)).toBe(key(reference));
      }
    });
  });
});
