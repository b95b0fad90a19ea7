import { describe, expect, it } from 'vitest';
import { hash31, presenceColour } from './presenceColours';

describe('presence colours', () => {
  it.each([
    // text, hash, colour
    ['abc', 96354, '#00838F'],
    ['', 0, '#266BD9'],
    // Above U+FFFF only the first code unit counts, once: 0xD83D.
    ['😀', 0xd83d, '#D9483B'],
    ['a😀b', (97 * 31 + 0xd83d) * 31 + 98, null],
    // The lowest 32-bit value: its absolute value must not wrap back to a negative index.
    [String.fromCharCode(2325, 9, 30, 12, 2), -2147483648, '#1F8A4C'],
  ])('%j hashes to %i', (text, hash, colour) => {
    expect(hash31(text)).toBe(hash);
    if (colour) expect(presenceColour(text)).toBe(colour);
  });

  it('wraps at 32 bits like the other clients', () => {
    const long = 'x'.repeat(40);
    let h = 0;
    for (let i = 0; i < 40; i++) h = Number(BigInt.asIntN(32, BigInt(h) * 31n + 120n));
    expect(hash31(long)).toBe(h);
  });
});
