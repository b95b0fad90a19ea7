import { describe, expect, test } from 'vitest';
import { notificationId } from './notificationId';

describe('notificationId', () => {
  test.each([
    ['', 0],
    ['a', 97],
    ['hello', 99162322],
    // Hashes to a negative number.
    ['reminder:9f1c', 990480281],
    // Hashes to -2,119,462,399: its absolute value wraps past 2,000,000,000.
    ['note-100-x', 119462399],
    // Hashes to exactly -2^31, whose absolute value does not fit a 32-bit integer.
    ['polygenelubricants', 147483648],
    // Characters outside the Basic Multilingual Plane count as their two code units.
    ['😀', (0xd83d * 31 + 0xde00) % 2_000_000_000],
  ])('%j gives %d', (text, id) => {
    expect(notificationId(text)).toBe(id);
  });

  test('stays in range and is stable for any text', () => {
    for (let i = 0; i < 500; i++) {
      const text = `note-${i * 7919}-${'x'.repeat(i % 40)}`;
      const id = notificationId(text);
      expect(Number.isInteger(id) && id >= 0 && id < 2_000_000_000).toBe(true);
      expect(notificationId(text)).toBe(id);
    }
  });
});
