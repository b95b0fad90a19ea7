import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { get } from 'node:http';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { call, client, devToken, testServer } from './helpers.ts';

const REDIRECT = 'http://127.0.0.1:53683/callback';

function pkce() {
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  return { verifier, challenge, state: randomBytes(16).toString('base64url') };
}

function authoriseQuery(p: ReturnType<typeof pkce>, overrides: Record<string, string> = {}) {
  return new URLSearchParams({
    client_id: 'marlix-notes-app',
    redirect_uri: REDIRECT,
    response_type: 'code',
    scope: 'openid profile email offline_access',
    code_challenge: p.challenge,
    code_challenge_method: 'S256',
    state: p.state,
    ...overrides,
  });
}

async function postForm(base: string, path: string, form: Record<string, string>) {
  return fetch(base + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams(form).toString(),
    redirect: 'manual',
  });
}

describe('app sign-in with the OpenID provider', async () => {
  const server = await testServer({ devLogin: false });
  const base = server.url;

  /** Runs the authorisation page as a person would: picks an account, follows to the redirect. */
  async function authorise(p: ReturnType<typeof pkce>, choice: Record<string, string>) {
    const res = await postForm(base, '/oauth/v2/authorize', {
      ...Object.fromEntries(authoriseQuery(p)),
      ...choice,
    });
    assert.equal(res.status, 303);
    return new URL(res.headers.get('location')!);
  }

  it('offers the app configuration and discovery', async () => {
    const config = await call(base, 'GET', '/api/auth/app-config');
    assert.deepEqual(config.body, { issuer: base, clientId: 'marlix-notes-app', devLogin: false });
    const discovery = await call(base, 'GET', '/.well-known/openid-configuration');
    assert.equal(discovery.body.issuer, base);
    assert.equal(discovery.body.authorization_endpoint, `${base}/oauth/v2/authorize`);
    assert.deepEqual(discovery.body.code_challenge_methods_supported, ['S256']);
    assert.equal(discovery.headers.get('access-control-allow-origin'), '*');
    // Reached as localhost, the issuer says localhost; any other Host changes nothing.
    const viaLocalhost = await call(
      base.replace('127.0.0.1', 'localhost'),
      'GET',
      '/api/auth/app-config',
    );
    assert.equal(viaLocalhost.body.issuer, base.replace('127.0.0.1', 'localhost'));
    const spoofed = await new Promise<string>((resolve) =>
      get(
        `${base}/.well-known/openid-configuration`,
        { headers: { Host: 'evil.example' } },
        (res) => {
          let text = '';
          res.on('data', (c) => (text += c));
          res.on('end', () => resolve(JSON.parse(text).issuer));
        },
      ),
    );
    assert.equal(spoofed, base);
  });

  it('shows the account page, with the sign-up heading for prompt=create', async () => {
    const p = pkce();
    const page = await call(base, 'GET', `/oauth/v2/authorize?${authoriseQuery(p)}`);
    assert.equal(page.status, 200);
    const html = page.body.toString();
    assert.match(html, /Sign in with Marlix ID/);
    assert.match(html, /Alice Archer/);
    assert.ok(html.includes(`value="${p.state}"`), 'the state is carried through the form');
    const create = await call(
      base,
      'GET',
      `/oauth/v2/authorize?${authoriseQuery(p, { prompt: 'create' })}`,
    );
    assert.match(create.body.toString(), /Create a Marlix ID/);
  });

  it('refuses unknown clients and redirect addresses on the page itself', async () => {
    const p = pkce();
    const bads: Record<string, string>[] = [
      { client_id: 'other' },
      { redirect_uri: 'https://evil.example/cb' },
    ];
    for (const bad of bads) {
      const page = await call(base, 'GET', `/oauth/v2/authorize?${authoriseQuery(p, bad)}`);
      assert.equal(page.status, 400);
      assert.equal(page.headers.get('location'), null);
    }
  });

  it('sends a request without an S256 challenge back with an error', async () => {
    const p = pkce();
    const page = await call(
      base,
      'GET',
      `/oauth/v2/authorize?${authoriseQuery(p, { code_challenge_method: 'plain' })}`,
    );
    assert.equal(page.status, 303);
    const to = new URL(page.headers.get('location')!);
    assert.equal(to.searchParams.get('error'), 'invalid_request');
    assert.equal(to.searchParams.get('state'), p.state);
  });

  it('exchanges the code for a token that signs the chosen account in', async () => {
    const p = pkce();
    const to = await authorise(p, { user: 'alice' });
    assert.equal(to.origin + to.pathname, REDIRECT);
    assert.equal(to.searchParams.get('state'), p.state);
    const code = to.searchParams.get('code')!;
    const exchange = await call(base, 'POST', '/api/auth/app', {
      body: {
        code,
        verifier: p.verifier,
        redirect_uri: REDIRECT,
        state: p.state,
        device: 'Marlix Notes (desktop, Linux)',
      },
    });
    assert.equal(exchange.status, 200);
    const me = await client(base, exchange.body.token)('GET', '/api/me');
    assert.equal(me.body.sub, 'alice');
    const sessions = await client(base, exchange.body.token)('GET', '/api/sessions');
    assert.deepEqual(
      sessions.body.map((s: any) => [s.kind, s.label, s.current]),
      [['app', 'Marlix Notes (desktop, Linux)', true]],
    );
    // A code works once.
    const again = await call(base, 'POST', '/api/auth/app', {
      body: { code, verifier: p.verifier, redirect_uri: REDIRECT, state: p.state, device: 'x' },
    });
    assert.equal(again.status, 400);
  });

  it('refuses an exchange whose verifier, redirect address or state does not match', async () => {
    const cases: [string, (p: ReturnType<typeof pkce>) => Record<string, string>][] = [
      ['verifier', (p) => ({ verifier: pkce().verifier, redirect_uri: REDIRECT, state: p.state })],
      [
        'redirect',
        (p) => ({
          verifier: p.verifier,
          redirect_uri: 'uk.marlix.notes://auth/callback',
          state: p.state,
        }),
      ],
      ['state', (p) => ({ verifier: p.verifier, redirect_uri: REDIRECT, state: 'other' })],
    ];
    for (const [what, body] of cases) {
      const p = pkce();
      const code = (await authorise(p, { user: 'bob' })).searchParams.get('code')!;
      const reply = await call(base, 'POST', '/api/auth/app', {
        body: { code, device: 'd', ...body(p) },
      });
      assert.equal(reply.status, 400, what);
      assert.match(reply.body.error, /match/, what);
    }
  });

  it('makes a typed account on first use and reuses it by e-mail', async () => {
    const first = await authorise(pkce(), { name: 'Carol Crane', email: 'Carol@Example.test' });
    assert.ok(first.searchParams.get('code'));
    const p = pkce();
    const code = (
      await authorise(p, { name: 'Someone else', email: 'carol@example.test' })
    ).searchParams.get('code')!;
    const token = (
      await call(base, 'POST', '/api/auth/app', {
        body: { code, verifier: p.verifier, redirect_uri: REDIRECT, state: p.state, device: 'd' },
      })
    ).body.token;
    const me = await client(base, token)('GET', '/api/me');
    assert.equal(me.body.name, 'Carol Crane');
    assert.equal(me.body.email, 'carol@example.test');
  });

  it('redirects a cancelled sign-in with an error description', async () => {
    const to = await authorise(pkce(), { cancel: '1' });
    assert.equal(to.searchParams.get('code'), null);
    assert.equal(to.searchParams.get('error_description'), 'Sign-in was cancelled.');
  });

  it('refuses development sign-in when it is off', async () => {
    const reply = await call(base, 'POST', '/api/auth/app', { body: { as: 'dev', device: 'd' } });
    assert.equal(reply.status, 403);
    assert.ok(reply.body.error);
  });

  it('answers bad exchange bodies with 400 and an error text', async () => {
    const cases: [string, Record<string, string>, string | object][] = [
      ['not JSON', { 'Content-Type': 'application/json' }, '{"code":'],
      ['a list', { 'Content-Type': 'application/json' }, '[]'],
      ['code missing', {}, { verifier: 'v', redirect_uri: REDIRECT, state: 's' }],
      ['code a number', {}, { code: 1, verifier: 'v', redirect_uri: REDIRECT, state: 's' }],
    ];
    for (const [what, headers, body] of cases) {
      const reply = await call(base, 'POST', '/api/auth/app', { body, headers });
      assert.equal(reply.status, 400, what);
      assert.equal(typeof reply.body.error, 'string', what);
    }
    const form = await call(base, 'POST', '/api/auth/app', {
      body: 'as=dev',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
    assert.equal(form.status, 415);
  });
});

describe('tokens, sessions and web sign-in', async () => {
  const server = await testServer();
  const base = server.url;

  it('answers 401 for a missing, empty or unknown token', async () => {
    for (const token of [undefined, '', 'not-a-token']) {
      for (const path of ['/api/me', '/api/sync?since=0', '/api/invites', '/api/sessions']) {
        const reply = await call(base, 'GET', path, { token });
        assert.equal(reply.status, 401, `${path} with ${token}`);
        assert.ok(reply.body.error);
      }
    }
  });

  it('signs in as any seeded account with development sign-in', async () => {
    const token = await devToken(base, 'bob');
    assert.equal((await client(base, token)('GET', '/api/me')).body.name, 'Bob Baker');
    const unknown = await call(base, 'POST', '/api/auth/app', { body: { as: 'nobody' } });
    assert.equal(unknown.status, 400);
  });

  it('keeps only hashes of tokens in the database', async () => {
    const token = await devToken(base, 'dev');
    const bytes = readFileSync(join(server.dataDir, 'notes.sqlite3')).toString('latin1');
    const wal = readFileSync(join(server.dataDir, 'notes.sqlite3-wal')).toString('latin1');
    assert.ok(!bytes.includes(token) && !wal.includes(token));
  });

  it('lists sessions with their labels and signs another one out', async () => {
    const phone = await devToken(base, 'alice', 'Marlix Notes (Android)');
    const desktop = await devToken(base, 'alice', 'Marlix Notes (desktop, Windows)');
    const list = (await client(base, desktop)('GET', '/api/sessions')).body;
    const other = list.find((s: any) => s.label === 'Marlix Notes (Android)');
    assert.equal(other.current, false);
    assert.ok(!Number.isNaN(Date.parse(other.last_used)));
    assert.equal(list.find((s: any) => s.current).label, 'Marlix Notes (desktop, Windows)');
    assert.equal((await client(base, desktop)('DELETE', `/api/sessions/${other.id}`)).status, 204);
    assert.equal((await client(base, phone)('GET', '/api/me')).status, 401);
    // Nobody signs out somebody else's session.
    const bob = await devToken(base, 'bob');
    const mine = (await client(base, desktop)('GET', '/api/sessions')).body[0];
    assert.equal((await client(base, bob)('DELETE', `/api/sessions/${mine.id}`)).status, 404);
  });

  it('signs out with POST /auth/logout', async () => {
    const token = await devToken(base, 'dev');
    const reply = await client(base, token)('POST', '/auth/logout');
    assert.deepEqual(reply.body, { redirect: '/' });
    assert.equal((await client(base, token)('GET', '/api/me')).status, 401);
  });

  it('runs the web sign-in pages with a session cookie', async () => {
    const page = await call(base, 'GET', '/auth/login?return=' + encodeURIComponent('/#/notes'));
    assert.match(page.body.toString(), /Sign in with Marlix ID/);
    const res = await postForm(base, '/auth/login', { user: 'alice', return: '/#/notes' });
    assert.equal(res.status, 303);
    assert.equal(res.headers.get('location'), '/#/notes');
    const cookie = res.headers.get('set-cookie')!;
    assert.match(cookie, /HttpOnly/);
    assert.match(cookie, /SameSite=Lax/);
    const jar = cookie.split(';')[0]!;
    const me = await call(base, 'GET', '/api/me', {
      headers: { Cookie: jar, 'User-Agent': 'X11; Linux' },
    });
    assert.equal(me.body.sub, 'alice');
    const sessions = await call(base, 'GET', '/api/sessions', { headers: { Cookie: jar } });
    assert.equal(sessions.body.find((s: any) => s.current).kind, 'web');
    const out = await call(base, 'POST', '/auth/logout', { headers: { Cookie: jar } });
    assert.match(out.headers.get('set-cookie')!, /Max-Age=0/);
    assert.equal((await call(base, 'GET', '/api/me', { headers: { Cookie: jar } })).status, 401);
  });

  it('never redirects a web sign-in to another site', async () => {
    for (const target of ['https://evil.example/', '//evil.example/', '/\\evil.example']) {
      const res = await postForm(base, '/auth/login', { user: 'bob', return: target });
      assert.equal(res.headers.get('location'), '/', target);
    }
    const signup = await postForm(base, '/auth/signup', { name: 'Dan', email: 'dan@example.test' });
    assert.equal(signup.status, 303);
    const bad = await postForm(base, '/auth/signup', { name: 'Dan', email: 'not an address' });
    assert.equal(bad.status, 400);
    assert.match(await bad.text(), /valid email/);
  });

  it('answers CORS preflights for app builds', async () => {
    const res = await fetch(base + '/api/sync', {
      method: 'OPTIONS',
      headers: { Origin: 'app://localhost', 'Access-Control-Request-Method': 'POST' },
    });
    assert.equal(res.status, 204);
    assert.match(res.headers.get('access-control-allow-headers')!, /Authorization/);
  });
});
