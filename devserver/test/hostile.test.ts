import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import * as Y from 'yjs';
import { MESSAGE_MAX, OPEN_NOTES_MAX } from '../src/live/hub.ts';
import { VALUE_DEPTH_MAX } from '../src/sync/registers.ts';
import {
  b64,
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

/** How a socket's close ended, or a failure when it has not closed soon. */
function closeOf(s: { closed: Promise<number> }): Promise<number> {
  return Promise.race([
    s.closed,
    sleep(5000).then(() => Promise.reject(new Error('the socket was not closed'))),
  ]);
}

/** A register whose value is to hold `levels` nested lists, once the body is `withDepth`. */
const nested = (levels: number) => reg(`@nested-${levels}@`, 1);

/** The body as JSON text with each nested value in place: too deep for JSON.stringify. */
function withDepth(body: unknown): string {
  return JSON.stringify(body).replace(/"@nested-(\d+)@"/g, (_, n) => {
    const levels = Number(n);
    return '['.repeat(levels) + ']'.repeat(levels);
  });
}
const asJson = { 'Content-Type': 'application/json' };

describe('hostile pushes', async () => {
  const server = await testServer();
  const alice = client(server.url, await devToken(server.url, 'alice', 'laptop'));
  const alicePhone = client(server.url, await devToken(server.url, 'alice', 'phone'));

  it('keeps fields named after object members as fields', async () => {
    // Built from text: an object literal's "__proto__" would set its prototype instead.
    const members = JSON.parse(
      '{"__proto__": {"v": "p", "t": 1}, "constructor": {"v": "c", "t": 1},' +
        ' "toString": {"v": "s", "t": 1}, "hasOwnProperty": {"v": "h", "t": 1}}',
    );
    const note = newNote('n-members', noteDoc('Members'));
    note.f = { ...note.f, ...members };
    const notebook = { id: 'nb-members', f: members };
    const reply = await alice('POST', '/api/sync', push([{ ...note, u: members }], [notebook]));
    assert.deepEqual(reply.body, { ok: ['nb-members', 'n-members'], errors: [] });

    const later = (f: Record<string, unknown>) =>
      push([{ id: 'n-members', f, u: {}, updates: [] }]);
    // An earlier stamp loses against a kept field, a later one wins.
    await alice('POST', '/api/sync', later(JSON.parse('{"constructor": {"v": "old", "t": 0}}')));
    await alice('POST', '/api/sync', later(JSON.parse('{"__proto__": {"v": "new", "t": 2}}')));

    const pulled = await pullAll(alicePhone);
    const entry = pulled.notes.find((n: any) => n.id === 'n-members');
    const names = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
    const values = (map: Record<string, { v: unknown }>) =>
      names.map((k) => (Object.hasOwn(map, k) ? map[k]!.v : 'missing'));
    assert.deepEqual(values(entry.f), ['new', 'c', 's', 'h']);
    assert.equal(entry.f.kind.v, 'note');
    assert.deepEqual(values(entry.u), ['p', 'c', 's', 'h']);
    const nb = pulled.notebooks.find((n: any) => n.id === 'nb-members');
    assert.deepEqual(values(nb.f), ['p', 'c', 's', 'h']);
  });

  it('refuses register values that nest too deeply with 400, before storing anything', async () => {
    const ok = await alice(
      'POST',
      '/api/sync',
      withDepth(push([newNote('n-deep-ok', noteDoc('x'), { extra: nested(VALUE_DEPTH_MAX) })])),
      asJson,
    );
    assert.deepEqual(ok.body.ok, ['n-deep-ok']);
    for (const levels of [VALUE_DEPTH_MAX + 1, 4200, 100_000]) {
      const reply = await alice(
        'POST',
        '/api/sync',
        withDepth(
          push(
            [
              newNote('n-deep-fine', noteDoc('x')),
              newNote('n-deep', noteDoc('x'), { extra: nested(levels) }),
            ],
            [{ id: 'nb-deep', f: { name: reg('Deep', 1) } }],
          ),
        ),
        asJson,
      );
      assert.equal(reply.status, 400, `${levels} levels`);
      assert.equal(
        reply.body.error,
        `notes[1].f.extra.v nests too deeply (more than ${VALUE_DEPTH_MAX} levels of lists and objects).`,
      );
    }
    const deepUser = await alice(
      'POST',
      '/api/sync',
      withDepth(push([newNote('n-deep', noteDoc('x'), {}, { tags: nested(5000) })])),
      asJson,
    );
    assert.equal(deepUser.status, 400);
    for (const id of ['n-deep', 'n-deep-fine']) {
      assert.equal((await alice('GET', `/api/notes/${id}`)).status, 404, `${id} was not stored`);
    }
    assert.equal(
      (await pullAll(alice)).notebooks.some((n: any) => n.id === 'nb-deep'),
      false,
    );
  });

  it('refuses ids that an address cannot hold, and takes the ones it can', async () => {
    for (const id of ['.', '..']) {
      const note = await alice('POST', '/api/sync', push([newNote(id, noteDoc('Dots'))]));
      assert.equal(note.status, 400, id);
      assert.equal(note.body.error, 'notes[0].id cannot be "." or "..".');
      const notebook = await alice('POST', '/api/sync', push([], [{ id, f: {} }]));
      assert.equal(notebook.status, 400, id);
      assert.equal(notebook.body.error, 'notebooks[0].id cannot be "." or "..".');
    }
    for (const id of ['...', '.a', 'a..', '%2e%2e']) {
      const reply = await alice('POST', '/api/sync', push([newNote(id, noteDoc(`Id ${id}`))]));
      assert.deepEqual(reply.body.ok, [id]);
      const fetched = await alice('GET', `/api/notes/${encodeURIComponent(id)}`);
      assert.equal(fetched.status, 200, id);
      assert.equal(titleOf(fetched.body.updates), `Id ${id}`);
    }
  });

  it('takes an update whose dependencies are missing once, and the same again as no change', async () => {
    const laptop = noteDoc('Draft');
    await alice('POST', '/api/sync', push([newNote('n-wait', laptop)]));
    const pushed = Y.encodeStateVector(laptop);
    laptop.getText('title').insert(5, ' one');
    const missing = Y.encodeStateVector(laptop);
    const first = b64(Y.encodeStateAsUpdate(laptop, pushed));
    laptop.getText('title').insert(9, ' two');
    const waiting = b64(Y.encodeStateAsUpdate(laptop, missing)); // needs " one"
    const update = (u: string) => push([{ id: 'n-wait', f: {}, u: {}, updates: [u] }]);

    assert.deepEqual((await alice('POST', '/api/sync', update(waiting))).body.ok, ['n-wait']);
    const { cursor } = await pullAll(alicePhone);
    const versions = (await alice('GET', '/api/notes/n-wait/history')).body;
    for (let i = 0; i < 3; i++) {
      assert.deepEqual((await alice('POST', '/api/sync', update(waiting))).body.ok, ['n-wait']);
    }
    assert.deepEqual((await pullAll(alicePhone, cursor)).notes, [], 'no change to tell');
    assert.deepEqual((await alice('GET', '/api/notes/n-wait/history')).body, versions);
    // What it waited for arrives: both parts are there.
    await alice('POST', '/api/sync', update(first));
    const later = await pullAll(alicePhone, cursor);
    assert.deepEqual(
      later.notes.map((n: any) => n.id),
      ['n-wait'],
    );
    assert.equal(titleOf((await alice('GET', '/api/notes/n-wait')).body.updates), 'Draft one two');
  });
});

describe('hostile live sockets', async () => {
  const server = await testServer();
  const token = await devToken(server.url, 'alice');

  it('closes a socket that sends a message above the limit', async () => {
    const s = await liveSocket(server.url, token);
    await s.next((m) => m.t === 'hello');
    s.send({ t: 'open', note: 'x'.repeat(MESSAGE_MAX) });
    assert.equal(await closeOf(s), 1009);
  });

  it('closes a socket that holds too many notes open, counting each note once', async () => {
    const s = await liveSocket(server.url, token);
    await s.next((m) => m.t === 'hello');
    for (let i = 0; i < OPEN_NOTES_MAX; i++) s.send({ t: 'open', note: `n-${i}` });
    for (let i = 0; i < 10; i++) s.send({ t: 'open', note: 'n-0' });
    // Ids no address holds are no notes, and are not kept.
    for (const note of ['', 'x'.repeat(201), 'a b', 'é']) s.send({ t: 'open', note });
    s.send({ t: 'close', note: 'n-0' });
    s.send({ t: 'open', note: 'n-again' });
    await sleep(200);
    assert.equal(s.closeCode, undefined);
    s.send({ t: 'open', note: 'n-one-too-many' });
    assert.equal(await closeOf(s), 1008);
  });
});

/** The service as its own process, so that its peak memory is its own. */
async function serviceProcess(): Promise<{ url: string; peakMiB: () => number }> {
  const dataDir = mkdtempSync(join(tmpdir(), 'devserver-test-'));
  const child: ChildProcess = spawn(
    process.execPath,
    ['--import', 'tsx', 'src/main.ts', '--port', '0', '--data', dataDir, '--dev-login'],
    { cwd: join(import.meta.dirname, '..'), stdio: ['ignore', 'pipe', 'inherit'] },
  );
  after(() => {
    child.kill();
    rmSync(dataDir, { recursive: true, force: true });
  });
  const url = await new Promise<string>((resolve, reject) => {
    let out = '';
    child.stdout!.on('data', (c) => {
      out += c;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) resolve(m[1]!);
    });
    child.once('exit', (code) => reject(new Error(`exited with ${code}`)));
  });
  const peakMiB = () => {
    const line = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child.pid}/status`, 'utf8'));
    return Math.round(Number(line![1]) / 1024);
  };
  return { url, peakMiB };
}

describe('the live channel keeps its memory bounded', async () => {
  const service = await serviceProcess();
  const laptopToken = await devToken(service.url, 'alice', 'laptop');
  const phoneToken = await devToken(service.url, 'alice', 'phone');
  await client(service.url, laptopToken)(
    'POST',
    '/api/sync',
    push([newNote('n-slow', noteDoc('Slow'))]),
  );

  it('holds nothing of what one socket sends in large messages', async () => {
    const before = service.peakMiB();
    const s = await liveSocket(service.url, laptopToken);
    await s.next((m) => m.t === 'hello');
    const big = 'x'.repeat(1_000_000);
    for (let i = 0; i < 300 && s.ws.readyState === s.ws.OPEN; i++) {
      await new Promise((resolve) =>
        s.ws.send(JSON.stringify({ t: 'open', note: `${big}${i}` }), resolve),
      );
    }
    s.ws.terminate();
    await sleep(200);
    assert.ok(service.peakMiB() - before < 64, `grew by ${service.peakMiB() - before} MiB`);
  });

  it('drops a peer that stops reading instead of keeping what it does not read', async () => {
    const laptop = await liveSocket(service.url, laptopToken);
    const phone = await liveSocket(service.url, phoneToken);
    for (const s of [laptop, phone]) {
      await s.next((m) => m.t === 'hello');
      s.send({ t: 'open', note: 'n-slow' });
    }
    await sleep(100);
    phone.ws.pause();
    const before = service.peakMiB();
    const d = 'A'.repeat(60_000);
    for (let i = 0; i < 2000; i++) {
      await new Promise((resolve) =>
        laptop.ws.send(JSON.stringify({ t: 'aw', note: 'n-slow', d }), resolve),
      );
    }
    await sleep(200);
    const grown = service.peakMiB() - before;
    assert.ok(grown < 64, `grew by ${grown} MiB for 120 MB sent`);
    phone.ws.resume();
    assert.equal(await closeOf(phone), 1006, 'the service cut the phone off');
    assert.equal(laptop.closeCode, undefined, 'the sender stays');
    laptop.close();
  });
});
