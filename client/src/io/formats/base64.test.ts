import { describe, expect, it } from 'vitest';
import { base64Of, base64OfInScript, bytesOfBase64 } from './base64';

describe('base64Of', () => {
  // The test vectors of RFC 4648, section 10.
  it.each<[string, string]>([
    ['', ''],
    ['f', 'Zg=='],
    ['fo', 'Zm8='],
    ['foo', 'Zm9v'],
    ['foob', 'Zm9vYg=='],
    ['fooba', 'Zm9vYmE='],
    ['foobar', 'Zm9vYmFy'],
  ])('of %j is %j', (text, expected) => {
    expect(base64Of(new TextEncoder().encode(text))).toBe(expected);
    expect(base64OfInScript(new TextEncoder().encode(text))).toBe(expected);
  });

  it.each([1, 2, 3, 32_768, 32_769, 100_001])(
    'agrees with Node for %d bytes of every value',
    (length) => {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 131 + (i >> 8)) % 256);
      expect(base64Of(bytes)).toBe(Buffer.from(bytes).toString('base64'));
      expect(base64OfInScript(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    },
  );

  it('encodes a view into a larger buffer from its own first byte', () => {
    const whole = Uint8Array.from({ length: 64 }, (_, i) => i);
    const view = whole.subarray(5, 12);
    expect(base64OfInScript(view)).toBe(Buffer.from(view).toString('base64'));
  });
});

describe('bytesOfBase64', () => {
  it.each([0, 1, 2, 3, 4, 5, 1000, 1001, 1002])(
    'reads back %d bytes of every value, with and without padding',
    (length) => {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 97 + (i >> 3)) % 256);
      const text = Buffer.from(bytes).toString('base64');
      expect(bytesOfBase64(text)).toEqual(bytes);
      expect(bytesOfBase64(text.replace(/=+$/, ''))).toEqual(bytes);
    },
  );

  it.each<[string, string]>([
    ['a character outside the alphabet', 'Zm9v*mFy'],
    ['a URL-safe digit', 'Zm9-'],
    ['a character beyond ASCII', 'Zm9vYm\u0100y'],
    ['padding inside', 'Zg==Zm8='],
    ['a lone padding character too many', 'Zm8=='],
    ['one digit too many', 'Zm9vY'],
    ['white space', 'Zm9v YmFy'],
  ])('refuses %s', (_, text) => {
    expect(bytesOfBase64(text)).toBeUndefined();
  });
});
