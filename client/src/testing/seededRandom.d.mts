export interface Random {
  /** A float in [0, 1). */
  next(): number;
  /** A whole number in [0, n). */
  int(n: number): number;
  pick<T>(items: readonly T[]): T;
  /** True with probability `p`. */
  chance(p: number): boolean;
  /** A fresh seed for a generator of its own. */
  seed(): number;
}

export function seededRandom(seed: number): Random;

export function withSeed(property: (random: Random, seed: number) => void): void;
