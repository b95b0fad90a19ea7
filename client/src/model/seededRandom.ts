/**
 * A small seeded generator for property tests (mulberry32), so that a failing run can be
 * repeated exactly: the seed is named in the failure, and TEST_SEED=<seed> replays it.
 */
export interface Random {
  /** A float in [0, 1). */
  next(): number;
  /** A whole number in [0, n). */
  int(n: number): number;
  pick<T>(items: readonly T[]): T;
}

export function seededRandom(seed: number): Random {
  let a = seed >>> 0;
  const next = (): number => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number): number => Math.floor(next() * n);
  return { next, int, pick: (items) => items[int(items.length)]! };
}

/** Runs a property with a seed taken from TEST_SEED or made afresh, naming it on failure. */
export function withSeed(property: (random: Random, seed: number) => void): void {
  const given = Number(globalThis.process?.env?.['TEST_SEED']);
  const seed = Number.isInteger(given) && given > 0 ? given : Math.floor(Math.random() * 2 ** 31);
  try {
    property(seededRandom(seed), seed);
  } catch (error) {
    if (error instanceof Error) error.message += `\n(seed ${seed}: rerun with TEST_SEED=${seed})`;
    throw error;
  }
}
