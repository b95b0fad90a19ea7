import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { WebSocket } from 'ws';
import { startServer } from '../src/server.ts';
import {
  call,
  client,
  devToken,
  liveSocket,
  newNote,
  noteDoc,
  pullAll,
  push,
  reg,
  testServer,
  titleOf,
} from './helpers.ts';

function tempDir(): string {
  const dir = mkdtempSync(join(tmpdir(), 'devserver-test-'));
  after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

describe('the service as a whole', () => {
  it('keeps accounts, sessions, notes and cursors across a restart on the same data folder', async () => {
    const dataDir = tempDir();
    const first = await startServer({ port: 0, dataDir, devLogin: true });
    const token = await devToken(first.url, 'alice');
    const api = client(first.url, token);
    await api(
      'POST',
      '/api/sync',
      push(
        [newNote('n-keep', noteDoc('Kept'), { colour: reg('teal', 7) })],
        [{ id: 'nb-keep', f: { name: reg('Box', 1) } }],
      ),
    );
    await api('PUT', '/api/notes/n-keep/files/f-keep?name=a.txt', 'hello', {
      'Content-Type': 'text/plain',
    });
    const { cursor } = await pullAll(api);
    await first.close();

    const second = await startServer({ port: 0, dataDir });
    const again = client(second.url, token);
    try {
      assert.equal((await again('GET', '/api/me')).body.sub, 'alice');
      const note = (await again('GET', '/api/notes/n-keep')).body;
      assert.equal(titleOf(note.updates), 'Kept');
      assert.equal(note.f.colour.v, 'teal');
      assert.equal((await again('GET', '/api/files/f-keep')).body.toString(), 'hello');
      const all = await pullAll(again);
      assert.deepEqual(
        all.notebooks.map((n: any) => n.id),
        ['nb-keep'],
      );
      assert.deepEqual(
        (await pullAll(again, cursor)).notes,
        [],
        'the old cursor still means the same',
      );
      assert.equal((await again('GET', '/api/push/key')).status, 200);
    } finally {
      await second.close();
    }
  });

  it('hands out a stable push key and stores subscriptions', async () => {
    const server = await testServer();
    const api = client(server.url, await devToken(server.url));
    const key = (await api('GET', '/api/push/key')).body.key;
    assert.match(key, /^[A-Za-z0-9_-]{87}$/, 'an uncompressed P-256 point in base64url');
    assert.equal(Buffer.from(key, 'base64url')[0], 4);
    assert.equal((await api('GET', '/api/push/key')).body.key, key);
    const subscription = {
      endpoint: 'https://push.example/abc',
      expirationTime: null,
      keys: { p256dh: 'BNc', auth: 'tBH' },
    };
    assert.equal((await api('POST', '/api/push/subscribe', subscription)).status, 204);
    for (const bad of [
      {},
      { endpoint: 'http://push.example/x', keys: subscription.keys },
      { endpoint: subscription.endpoint },
    ]) {
      const reply = await api('POST', '/api/push/subscribe', bad);
      assert.equal(reply.status, 400, JSON.stringify(bad));
      assert.ok(reply.body.error);
    }
    assert.equal((await call(server.url, 'GET', '/api/push/key')).status, 401);
  });

  it('serves a web build, with the page for unknown paths and nothing outside the folder', async () => {
    const web = tempDir();
    mkdirSync(join(web, 'assets'));
    writeFileSync(join(web, 'index.html'), '<!doctype html><title>client</title>');
    writeFileSync(join(web, 'assets', 'index.js'), 'export {};');
    writeFileSync(join(tempDir(), 'secret.txt'), 'secret');
    const server = await testServer({ webDir: web });
    const cases: [string, number, RegExp, string][] = [
      ['/', 200, /client/, 'text/html'],
      ['/assets/index.js', 200, /export/, 'text/javascript'],
      ['/some/route', 200, /client/, 'text/html'],
      ['/%2e%2e/secret.txt', 200, /client/, 'text/html'],
      ['/api/unknown', 404, /error/, 'application/json'],
    ];
    for (const [path, status, body, type] of cases) {
      const res = await fetch(server.url + path);
      assert.equal(res.status, status, path);
      assert.match(await res.text(), body, path);
      assert.match(res.headers.get('content-type')!, new RegExp(type), path);
    }
    const none = await testServer();
    assert.equal((await fetch(none.url + '/')).status, 404);
  });

  it('serves HTTPS with a certificate a test can trust, and the live socket over wss', async () => {
    const server = await testServer({ https: true });
    assert.match(server.url, /^https:\/\/127\.0\.0\.1:\d+$/);
    const ca = readFileSync(server.caPath!);
    const body = await new Promise<string>((resolve, reject) => {
      request(`${server.url}/.well-known/openid-configuration`, { ca }, (res) => {
        let text = '';
        res.on('data', (c) => (text += c));
        res.on('end', () => resolve(text));
      })
        .on('error', reject)
        .end();
    });
    assert.equal(JSON.parse(body).authorization_endpoint, `${server.url}/oauth/v2/authorize`);
    await assert.rejects(
      fetch(server.url + '/api/auth/app-config'),
      'untrusted without the authority',
    );
    const socket = new WebSocket(server.url.replace(/^https/, 'wss') + '/api/live', { ca });
    await new Promise((resolve, reject) => socket.once('open', resolve).once('error', reject));
    socket.send(JSON.stringify({ t: 'auth', token: 'unknown' }));
    const [code] = await once(socket, 'close');
    assert.equal(code, 4401);
  });

  it('starts from the command line and prints where it listens', async () => {
    const dataDir = tempDir();
    const child = spawn(
      process.execPath,
      ['--import', 'tsx', 'src/main.ts', '--port', '0', '--data', dataDir, '--dev-login'],
      {
        cwd: join(import.meta.dirname, '..'),
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );
    try {
      const url = await new Promise<string>((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (c) => {
          out += c;
          const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
          if (m) resolve(m[1]!);
        });
        child.once('exit', (code) => reject(new Error(`exited with ${code}`)));
      });
      assert.equal((await call(url, 'GET', '/api/auth/app-config')).body.devLogin, true);
      const s = await liveSocket(url, await devToken(url));
      await s.next((m) => m.t === 'hello');
      s.close();
    } finally {
      child.kill('SIGTERM');
    }
    const bad = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts', '--port', 'x'], {
      cwd: join(import.meta.dirname, '..'),
      stdio: 'ignore',
    });
    assert.equal(await new Promise((resolve) => bad.once('exit', resolve)), 2);
  });
});
