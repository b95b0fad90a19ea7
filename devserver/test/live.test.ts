import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { nextOccurrence } from '../src/live/reminders.ts';
import {
  call,
  client,
  devToken,
  liveSocket,
  newNote,
  noteDoc,
  push,
  reg,
  testServer,
} from './helpers.ts';

describe('live channel', async () => {
  const server = await testServer();
  const base = server.url;
  const aliceToken = await devToken(base, 'alice', 'laptop');
  const alicePhoneToken = await devToken(base, 'alice', 'phone');
  const bobToken = await devToken(base, 'bob');
  const carolToken = await devToken(base, 'dev');
  const alice = client(base, aliceToken);
  const bob = client(base, bobToken);
  await alice('POST', '/api/sync', push([newNote('n-live', noteDoc('Live'))]));
  await alice('POST', '/api/notes/n-live/share', { email: 'bob@example.test', role: 'editor' });
  await bob('POST', `/api/invites/${(await bob('GET', '/api/invites')).body[0].id}/accept`);

  it('says hello after the auth message, and closes a socket with a bad token', async () => {
    const socket = await liveSocket(base, aliceToken);
    assert.deepEqual(await socket.next((m) => m.t === 'hello'), { t: 'hello' });
    socket.close();
    const bad = await liveSocket(base, 'wrong');
    assert.equal(await bad.closed, 4401);
  });

  it('signs a web socket in with the cookie, but not for a page of another origin', async () => {
    const login = await fetch(base + '/auth/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: 'user=alice&return=%2F',
      redirect: 'manual',
    });
    const cookie = login.headers.get('set-cookie')!.split(';')[0]!;
    const own = await liveSocket(base, undefined, { Cookie: cookie, Origin: base });
    await own.next((m) => m.t === 'hello');
    own.close();
    const foreign = await liveSocket(base, undefined, {
      Cookie: cookie,
      Origin: 'http://127.0.0.1:1',
    });
    await sleep(300);
    assert.deepEqual(foreign.messages, []);
    foreign.close();
  });

  it('relays presence between the people who have the note open, and no one else', async () => {
    const a = await liveSocket(base, aliceToken);
    const b = await liveSocket(base, bobToken);
    const c = await liveSocket(base, carolToken);
    for (const s of [a, b, c]) {
      await s.next((m) => m.t === 'hello');
      s.send({ t: 'open', note: 'n-live' });
    }
    await sleep(100);
    a.send({ t: 'aw', note: 'n-live', d: 'AQID' });
    assert.deepEqual(await b.next((m) => m.t === 'aw'), { t: 'aw', note: 'n-live', d: 'AQID' });
    b.send({ t: 'aw', note: 'n-live', d: 'BAUG' });
    assert.equal((await a.next((m) => m.t === 'aw')).d, 'BAUG');
    b.send({ t: 'close', note: 'n-live' });
    await sleep(100);
    a.send({ t: 'aw', note: 'n-live', d: 'BwgJ' });
    a.send('not json' as unknown);
    await sleep(200);
    assert.deepEqual(
      b.messages.filter((m) => m.t === 'aw'),
      [],
    );
    assert.deepEqual(
      c.messages.filter((m) => m.t === 'aw'),
      [],
      'carol cannot see the note',
    );
    assert.deepEqual(
      a.messages.filter((m) => m.t === 'aw'),
      [],
      'never echoed to the sender',
    );
    for (const s of [a, b, c]) s.close();
  });

  it('relays presence for a note opened before it reached the service', async () => {
    const laptop = await liveSocket(base, aliceToken);
    const phone = await liveSocket(base, alicePhoneToken);
    for (const s of [laptop, phone]) {
      await s.next((m) => m.t === 'hello');
      s.send({ t: 'open', note: 'n-later' });
    }
    await sleep(100);
    laptop.send({ t: 'aw', note: 'n-later', d: 'AA==' });
    await sleep(100);
    assert.deepEqual(
      phone.messages.filter((m) => m.t === 'aw'),
      [],
      'no such note yet',
    );
    await alice('POST', '/api/sync', push([newNote('n-later', noteDoc('Later'))]));
    laptop.send({ t: 'aw', note: 'n-later', d: 'AQ==' });
    assert.equal((await phone.next((m) => m.t === 'aw')).d, 'AQ==');
    laptop.close();
    phone.close();
  });

  it('tells the other devices and people to sync, not the device that pushed', async () => {
    const laptop = await liveSocket(base, aliceToken);
    const phone = await liveSocket(base, alicePhoneToken);
    const b = await liveSocket(base, bobToken);
    for (const s of [laptop, phone, b]) await s.next((m) => m.t === 'hello');
    await alice(
      'POST',
      '/api/sync',
      push([{ id: 'n-live', f: { colour: reg('red', 10) }, u: {}, updates: [] }]),
    );
    await phone.next((m) => m.t === 'changed');
    await b.next((m) => m.t === 'changed');
    await sleep(100);
    assert.deepEqual(laptop.messages, []);
    for (const s of [laptop, phone, b]) s.close();
  });

  it('sends the reminder message to everyone with the note when it falls due', async () => {
    const a = await liveSocket(base, aliceToken);
    const b = await liveSocket(base, bobToken);
    for (const s of [a, b]) await s.next((m) => m.t === 'hello');
    const at = new Date(Date.now() + 300).toISOString();
    await alice(
      'POST',
      '/api/sync',
      push([
        newNote('n-remind', noteDoc('Call the bank'), { reminder: reg({ at, repeat: 'none' }, 1) }),
      ]),
    );
    assert.deepEqual(await a.next((m) => m.t === 'reminder'), {
      t: 'reminder',
      note: 'n-remind',
      at,
      title: 'Call the bank',
    });
    await sleep(200);
    assert.deepEqual(
      b.messages.filter((m) => m.t === 'reminder'),
      [],
      'bob does not have that note',
    );
    a.close();
    b.close();
  });

  it('closes the sockets of a session that is signed out', async () => {
    const token = await devToken(base, 'bob', 'tablet');
    const s = await liveSocket(base, token);
    await s.next((m) => m.t === 'hello');
    await call(base, 'POST', '/auth/logout', { token });
    assert.equal(await s.closed, 4401);
  });
});

describe('repeating reminders', () => {
  it('go on to their next time after a given moment', () => {
    const at = '2026-01-31T08:00:00.000Z';
    const after = Date.parse('2026-03-01T00:00:00.000Z');
    const cases: [string, string | null][] = [
      ['daily', '2026-03-01T08:00:00.000Z'],
      ['weekly', '2026-03-07T08:00:00.000Z'],
      ['monthly', '2026-03-31T08:00:00.000Z'],
      ['yearly', '2027-01-31T08:00:00.000Z'],
      ['none', null],
    ];
    for (const [repeat, expected] of cases) {
      assert.equal(nextOccurrence(at, repeat, after), expected, repeat);
    }
    // The 31st of each month, the last day where a month is shorter, without drifting.
    assert.equal(nextOccurrence(at, 'monthly', Date.parse(at)), '2026-02-28T08:00:00.000Z');
    assert.equal(
      nextOccurrence('2024-02-29T10:30:00.000Z', 'yearly', Date.parse('2024-03-01')),
      '2025-02-28T10:30:00.000Z',
    );
    assert.equal(nextOccurrence('not a time', 'daily', after), null);
  });
});
