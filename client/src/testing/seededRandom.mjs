/**
 * A small seeded generator (mulberry32) for property tests, benchmarks and the convergence runs,
 * so that a failing run can be repeated exactly: the seed is named in the failure, and
 * TEST_SEED=<seed> replays it. Plain JavaScript, because the convergence scripts run in Node
 * as they are; the types are in seededRandom.d.mts.
 */
export function seededRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return {
    next,
    int,
    pick: (items) => items[int(items.length)],
    chance: (p) => next() < p,
    seed: () => 1 + int(2 ** 31 - 2),
  };
}

/** Runs a property with a seed taken from TEST_SEED or made afresh, naming it on failure. */
export function withSeed(property) {
  const given = Number(globalThis.process?.env?.['TEST_SEED']);
  const seed = Number.isInteger(given) && given > 0 ? given : Math.floor(Math.random() * 2 ** 31);
  try {
    property(seededRandom(seed), seed);
  } catch (error) {
    if (error instanceof Error) error.message += `\n(seed ${seed}: rerun with TEST_SEED=${seed})`;
    throw error;
  }
}
