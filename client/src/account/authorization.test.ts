import { afterEach, describe, expect, test, vi } from 'vitest';
import { authorizationAddress, authorizationEndpoint } from './authorization';
import { fakeFetch, json } from './testing/fakeFetch';

afterEach(() => vi.unstubAllGlobals());

const request = {
  endpoint: 'https://id.example.test/oauth/v2/authorize',
  clientId: 'marlix-notes-app',
  redirectUri: 'http://127.0.0.1:53683/callback',
  challenge: 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
  state: 'Aq8dkX0rL2b7vXlIh1uB3w',
  create: false,
};

const SIGN_IN =
  'https://id.example.test/oauth/v2/authorize?client_id=marlix-notes-app' +
  '&redirect_uri=http%3A%2F%2F127.0.0.1%3A53683%2Fcallback&response_type=code' +
  '&scope=openid+profile+email+offline_access' +
  '&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256' +
  '&state=Aq8dkX0rL2b7vXlIh1uB3w';

describe('authorisation address', () => {
  test('has its parameters in order, form-encoded', () => {
    expect(authorizationAddress(request)).toBe(SIGN_IN);
  });

  test('the sign-up variant only adds prompt=create at the end', () => {
    expect(authorizationAddress({ ...request, create: true })).toBe(SIGN_IN + '&prompt=create');
  });

  test("replaces the endpoint's own query", () => {
    const address = authorizationAddress({
      ...request,
      endpoint: 'https://id.example.test/authorize?client_id=evil&x=1',
    });
    expect(address).toBe(SIGN_IN.replace('/oauth/v2/authorize', '/authorize'));
  });
});

describe('discovery', () => {
  test("takes the document's authorisation endpoint", async () => {
    const sent = fakeFetch(() =>
      json(200, { authorization_endpoint: 'https://id.example.test/oauth/v2/authorize' }),
    );
    await expect(authorizationEndpoint('https://id.example.test')).resolves.toBe(
      'https://id.example.test/oauth/v2/authorize',
    );
    expect(sent.map((r) => r.url)).toEqual([
      'https://id.example.test/.well-known/openid-configuration',
    ]);
  });

  test.each([
    ['unreachable', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['not JSON', () => new Response('<html>down</html>', { status: 503 })],
    ['JSON without the endpoint', () => json(404, { error: 'Not found.' })],
  ])('%s: falls back to the usual path, one trailing "/" removed', async (_case, answer) => {
    const sent = fakeFetch(answer);
    await expect(authorizationEndpoint('https://id.example.test/')).resolves.toBe(
      'https://id.example.test/oauth/v2/authorize',
    );
    expect(sent[0]!.url).toBe('https://id.example.test/.well-known/openid-configuration');
  });
});
