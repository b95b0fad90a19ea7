import { createHash } from 'node:crypto';
import { describe, expect, test } from 'vitest';
import { base64url, makeSignInSecrets } from './pkce';

describe('base64url', () => {
  test.each([
    [[], ''],
    [[0xfb, 0xff], '-_8'],
    [[0xfb, 0xef, 0xbe], '----'],
    [[1, 2, 3, 4], 'AQIDBA'],
  ])('%j gives %j', (bytes, text) => {
    expect(base64url(new Uint8Array(bytes))).toBe(text);
  });
});

describe('sign-in secrets', () => {
  test('have the lengths and alphabet of PKCE, and the challenge is S256 of the verifier', async () => {
    const seen = new Set<string>();
    for (let i = 0; i < 50; i++) {
      const { verifier, challenge, state } = await makeSignInSecrets();
      expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(state).toMatch(/^[A-Za-z0-9_-]{22}$/);
      expect(challenge).toBe(createHash('sha256').update(verifier).digest('base64url'));
      seen.add(verifier).add(state);
    }
    // Fresh randomness every time: no verifier or state repeats.
    expect(seen.size).toBe(100);
  });
});
