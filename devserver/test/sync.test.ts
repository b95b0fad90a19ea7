import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import * as Y from 'yjs';
import {
  b64,
  client,
  devToken,
  newNote,
  noteDoc,
  pullAll,
  push,
  reg,
  testServer,
  titleOf,
  unb64,
} from './helpers.ts';

describe('sync: push and pull', async () => {
  const server = await testServer();
  const alice = client(server.url, await devToken(server.url, 'alice', 'laptop'));
  const alicePhone = client(server.url, await devToken(server.url, 'alice', 'phone'));
  const bob = client(server.url, await devToken(server.url, 'bob'));

  it('takes a new note and gives it whole to another device', async () => {
    const doc = noteDoc('Shopping');
    const reply = await alice(
      'POST',
      '/api/sync',
      push([newNote('n-1', doc, {}, { tags: reg(['home'], 5) })]),
    );
    assert.deepEqual(reply.body, { ok: ['n-1'], errors: [] });
    const page = await pullAll(alicePhone);
    const entry = page.notes.find((n: any) => n.id === 'n-1');
    assert.equal(entry.owner, 'alice');
    assert.equal(entry.role, 'owner');
    assert.equal(entry.full, true);
    assert.deepEqual(entry.people, []);
    assert.ok(entry.bytes > 0);
    assert.ok(!Number.isNaN(Date.parse(entry.created)));
    assert.deepEqual(entry.f.kind, reg('note', 1));
    assert.deepEqual(entry.u.tags, reg(['home'], 5));
    assert.equal(titleOf(entry.updates), 'Shopping');
    // Somebody else sees nothing of it.
    assert.deepEqual((await pullAll(bob)).notes, []);
  });

  it('merges document updates from two devices and sends only what came after the cursor', async () => {
    const laptop = noteDoc('Plan');
    await alice('POST', '/api/sync', push([newNote('n-merge', laptop)]));
    const { cursor } = await pullAll(alicePhone);
    const phone = new Y.Doc();
    Y.applyUpdate(phone, Y.encodeStateAsUpdate(laptop));
    const laptopVector = Y.encodeStateVector(laptop);
    const phoneVector = Y.encodeStateVector(phone);
    laptop.getText('title').insert(4, ' A');
    phone.getText('title').insert(0, 'B ');
    const diff = (doc: Y.Doc, vector: Uint8Array) => b64(Y.encodeStateAsUpdate(doc, vector));
    await alice(
      'POST',
      '/api/sync',
      push([{ id: 'n-merge', f: {}, u: {}, updates: [diff(laptop, laptopVector)] }]),
    );
    await alicePhone(
      'POST',
      '/api/sync',
      push([{ id: 'n-merge', f: {}, u: {}, updates: [diff(phone, phoneVector)] }]),
    );
    const later = await pullAll(alicePhone, cursor);
    const entry = later.notes.find((n: any) => n.id === 'n-merge');
    assert.equal(entry.full, false);
    Y.applyUpdate(phone, unb64(entry.updates[0]));
    const whole = (await alice('GET', '/api/notes/n-merge')).body;
    assert.equal(whole.full, true);
    assert.equal(titleOf(whole.updates), phone.getText('title').toString());
    assert.match(titleOf(whole.updates), /^B Plan A$/);
  });

  it('merges registers by stamp, equal stamps going to the greater JSON text', async () => {
    await alice(
      'POST',
      '/api/sync',
      push([newNote('n-reg', noteDoc('R'), { colour: reg('blue', 100) })]),
    );
    const cases: [unknown, number, unknown][] = [
      ['green', 99, 'blue'], // older loses
      ['red', 100, 'red'], // same stamp: "red" > "blue"
      ['blue', 100, 'red'], // and "blue" does not come back
      ['yellow', 101, 'yellow'], // newer wins
    ];
    for (const [v, t, expected] of cases) {
      await alicePhone(
        'POST',
        '/api/sync',
        push([{ id: 'n-reg', f: { colour: reg(v, t) }, u: {}, updates: [] }]),
      );
      const entry = (await alice('GET', '/api/notes/n-reg')).body;
      assert.equal(entry.f.colour.v, expected, `${v}@${t}`);
    }
  });

  it('pages a long pull with "more" and gives every note once', async () => {
    const fresh = client(server.url, await devToken(server.url, 'dev'));
    const notes = Array.from({ length: 250 }, (_, i) => newNote(`bulk-${i}`, noteDoc(`Note ${i}`)));
    const reply = await fresh('POST', '/api/sync', push(notes));
    assert.equal(reply.body.ok.length, 250);
    const all = await pullAll(fresh);
    assert.equal(all.pages.length, 2);
    assert.equal(all.pages[0].more, true);
    assert.equal(all.pages[1].more, false);
    assert.equal(new Set(all.notes.map((n: any) => n.id)).size, 250);
    assert.deepEqual(await pullAll(fresh, all.cursor).then((p) => p.notes), []);
  });

  it('reports deleted notes as gone and refuses pushes to them with 404', async () => {
    await alice('POST', '/api/sync', push([newNote('n-del', noteDoc('Old'))]));
    const { cursor } = await pullAll(alicePhone);
    assert.equal((await bob('DELETE', '/api/notes/n-del')).status, 404);
    assert.equal((await alice('DELETE', '/api/notes/n-del')).status, 204);
    const later = await pullAll(alicePhone, cursor);
    assert.deepEqual(later.gone, ['n-del']);
    const again = await alicePhone(
      'POST',
      '/api/sync',
      push([{ id: 'n-del', f: { colour: reg('red', 9e12) }, u: {}, updates: [] }]),
    );
    assert.deepEqual(again.body.ok, []);
    assert.equal(again.body.errors[0].status, 404);
    assert.equal((await alice('GET', '/api/notes/n-del')).status, 404);
  });

  it('keeps per-user fields per person and notebooks with their registers', async () => {
    const nb = {
      id: 'nb-1',
      f: { name: reg('Work', 1), stack: reg('', 1), sort: reg(0, 1), deleted: reg(false, 1) },
    };
    const reply = await alice('POST', '/api/sync', push([], [nb]));
    assert.deepEqual(reply.body.ok, ['nb-1']);
    const page = await pullAll(alicePhone);
    const entry = page.notebooks.find((n: any) => n.id === 'nb-1');
    assert.deepEqual(entry, { id: 'nb-1', owner: 'alice', role: 'owner', people: [], f: nb.f });
    // Somebody else's notebook is not theirs to change.
    const foreign = await bob(
      'POST',
      '/api/sync',
      push([], [{ id: 'nb-1', f: { name: reg('Mine', 9) } }]),
    );
    assert.deepEqual(foreign.body.ok, []);
    assert.equal(foreign.body.errors[0].status, 404);
  });

  it('answers bad push and pull requests with 400 and changes nothing', async () => {
    const good = newNote('n-never', noteDoc('x'));
    const cases: [string, unknown][] = [
      ['no notes list', { notebooks: [] }],
      ['notes not a list', { notebooks: [], notes: {} }],
      ['entry without id', { notebooks: [], notes: [{ f: {}, u: {}, updates: [] }] }],
      ['id a number', { notebooks: [], notes: [{ id: 5, f: {}, u: {}, updates: [] }] }],
      [
        'stamp not a number',
        { notebooks: [], notes: [{ ...good, f: { kind: { v: 'note', t: 'x' } } }] },
      ],
      ['register without v', { notebooks: [], notes: [{ ...good, f: { kind: { t: 1 } } }] }],
      ['update not base64', { notebooks: [], notes: [{ ...good, updates: ['%%%'] }] }],
      [
        'update not Yjs',
        {
          notebooks: [],
          notes: [{ ...good, updates: [b64(new Uint8Array([255, 255, 255, 255]))] }],
        },
      ],
      ['bad second entry', { notebooks: [], notes: [good, { id: 'n-x', f: 3 }] }],
    ];
    for (const [what, body] of cases) {
      const reply = await alice('POST', '/api/sync', body);
      assert.equal(reply.status, 400, what);
      assert.equal(typeof reply.body.error, 'string', what);
    }
    assert.equal(
      (await alice('POST', '/api/sync', '{"notes": [', { 'Content-Type': 'application/json' }))
        .status,
      400,
    );
    assert.equal(
      (await alice('GET', '/api/notes/n-never')).status,
      404,
      'a refused push stores nothing',
    );
    for (const since of ['', 'abc', '-1', '1.5']) {
      assert.equal((await alice('GET', `/api/sync?since=${since}`)).status, 400, since);
    }
    assert.equal((await alice('GET', '/api/sync')).status, 400);
  });
});

describe('the push limit', async () => {
  const server = await testServer({ pushLimit: 20_000 });
  const alice = client(server.url, await devToken(server.url, 'alice'));

  it('refuses a push over the limit whole with 413, and takes one within it', async () => {
    const big = await alice(
      'POST',
      '/api/sync',
      push([newNote('n-big', noteDoc('x'.repeat(30_000))), newNote('n-small', noteDoc('Small'))]),
    );
    assert.equal(big.status, 413);
    assert.equal(big.body.error, 'The request is too large (the limit is 20000 bytes).');
    const small = await alice('POST', '/api/sync', push([newNote('n-small', noteDoc('Small'))]));
    assert.deepEqual(small.body.ok, ['n-small']);
    const pulled = await pullAll(alice);
    assert.deepEqual(
      pulled.notes.map((note: { id: string }) => note.id),
      ['n-small'],
    );
  });
});
