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
} from './helpers.ts';

describe('sharing a notebook between two people', async () => {
  const server = await testServer();
  const alice = client(server.url, await devToken(server.url, 'alice'));
  const bob = client(server.url, await devToken(server.url, 'bob'));
  const carol = client(server.url, await devToken(server.url, 'dev'));
  const notebook = {
    id: 'nb-team',
    f: { name: reg('Team', 1), stack: reg('', 1), sort: reg(0, 1), deleted: reg(false, 1) },
  };
  const doc = noteDoc('Agenda');
  await alice(
    'POST',
    '/api/sync',
    push([newNote('n-agenda', doc, { notebook: reg('nb-team', 1) })], [notebook]),
  );
  let bobCursor = (await pullAll(bob)).cursor;

  it('invites by e-mail, flags the invitation in the pull and lists it', async () => {
    const invite = await alice('POST', '/api/notebooks/nb-team/share', {
      email: 'Bob@Example.test',
      role: 'viewer',
    });
    assert.equal(invite.status, 204);
    const page = await pullAll(bob, bobCursor);
    assert.equal(page.invites, true);
    bobCursor = page.cursor;
    const invites = (await bob('GET', '/api/invites')).body;
    assert.deepEqual(
      invites.map(({ id, ...rest }: any) => rest),
      [
        {
          kind: 'notebook',
          title: 'Team',
          role: 'viewer',
          from: { name: 'Alice Archer', email: 'alice@example.test' },
        },
      ],
    );
    const share = (await alice('GET', '/api/notebooks/nb-team/share')).body;
    assert.equal(share.canShare, true);
    assert.deepEqual(share.people, []);
    assert.deepEqual(
      share.invites.map((i: any) => [i.email, i.role]),
      [['bob@example.test', 'viewer']],
    );
  });

  it('gives the notebook and its notes, whole, once the invitation is accepted', async () => {
    const [invite] = (await bob('GET', '/api/invites')).body;
    assert.equal(
      (await carol('POST', `/api/invites/${invite.id}/accept`)).status,
      404,
      'not addressed to carol',
    );
    assert.equal((await bob('POST', `/api/invites/${invite.id}/accept`)).status, 204);
    const page = await pullAll(bob, bobCursor);
    bobCursor = page.cursor;
    const nb = page.notebooks.find((n: any) => n.id === 'nb-team');
    assert.equal(nb.role, 'viewer');
    assert.deepEqual(
      nb.people.map((p: any) => [p.sub, p.role, p.me]),
      [
        ['alice', 'owner', false],
        ['bob', 'viewer', true],
      ],
    );
    const note = page.notes.find((n: any) => n.id === 'n-agenda');
    assert.equal(note.role, 'viewer');
    assert.equal(note.full, true, 'access began after the cursor');
    assert.equal(note.people.length, 2);
    assert.deepEqual((await bob('GET', '/api/invites')).body, []);
  });

  it("refuses a viewer's writes with 403 and takes their own fields", async () => {
    const vector = Y.encodeStateVector(doc);
    doc.getText('title').insert(0, 'Edited ');
    const update = b64(Y.encodeStateAsUpdate(doc, vector));
    const write = await bob(
      'POST',
      '/api/sync',
      push([{ id: 'n-agenda', f: {}, u: {}, updates: [update] }]),
    );
    assert.deepEqual(write.body.errors, [
      { id: 'n-agenda', status: 403, error: 'You can only view this note.' },
    ]);
    const field = await bob(
      'POST',
      '/api/sync',
      push([{ id: 'n-agenda', f: { colour: reg('red', 50) }, u: {}, updates: [] }]),
    );
    assert.equal(field.body.errors[0].status, 403);
    const own = await bob(
      'POST',
      '/api/sync',
      push([{ id: 'n-agenda', f: {}, u: { pinned: reg(true, 50) }, updates: [] }]),
    );
    assert.deepEqual(own.body, { ok: ['n-agenda'], errors: [] });
    assert.equal((await bob('GET', '/api/notes/n-agenda')).body.u.pinned.v, true);
    assert.equal((await alice('GET', '/api/notes/n-agenda')).body.u.pinned.v, false, 'per person');
    const upload = await bob('PUT', '/api/notes/n-agenda/files/f-1?name=a.txt', 'x', {
      'Content-Type': 'text/plain',
    });
    assert.equal(upload.status, 403);
  });

  it('lets an editor write once the owner changes the role', async () => {
    assert.equal(
      (await bob('PATCH', '/api/notebooks/nb-team/share/bob', { role: 'editor' })).status,
      403,
    );
    assert.equal(
      (await alice('PATCH', '/api/notebooks/nb-team/share/bob', { role: 'owner' })).status,
      400,
    );
    assert.equal(
      (await alice('PATCH', '/api/notebooks/nb-team/share/bob', { role: 'editor' })).status,
      204,
    );
    const vector = Y.encodeStateVector(doc);
    doc.getText('title').insert(0, 'Now ');
    const update = b64(Y.encodeStateAsUpdate(doc, vector));
    const write = await bob(
      'POST',
      '/api/sync',
      push([{ id: 'n-agenda', f: {}, u: {}, updates: [update] }]),
    );
    assert.deepEqual(write.body, { ok: ['n-agenda'], errors: [] });
    // A note bob adds to the notebook is seen by alice, who edits it.
    await bob(
      'POST',
      '/api/sync',
      push([newNote('n-bobs', noteDoc('From Bob'), { notebook: reg('nb-team', 1) })]),
    );
    const mine = (await alice('GET', '/api/notes/n-bobs')).body;
    assert.equal(mine.role, 'editor');
    assert.equal(mine.owner, 'bob');
    // Access that comes from the notebook is left with the notebook, not the note.
    const leaveNote = await bob('DELETE', '/api/notes/n-agenda/share/bob');
    assert.equal(leaveNote.status, 409);
    assert.match(leaveNote.body.error, /notebook/);
    // Carol, who has no part in it, learns nothing.
    assert.equal((await carol('GET', '/api/notes/n-agenda')).status, 404);
    assert.equal((await carol('GET', '/api/notebooks/nb-team/share')).status, 404);
  });

  it('does not let a note be pushed into a notebook its owner cannot add to', async () => {
    await carol(
      'POST',
      '/api/sync',
      push([newNote('n-carol', noteDoc('Spam'), { notebook: reg('nb-team', 1) })]),
    );
    assert.equal((await alice('GET', '/api/notes/n-carol')).status, 404);
  });

  it('removes the notebook and its notes with goneNotebooks and gone when bob leaves', async () => {
    assert.equal((await carol('DELETE', '/api/notebooks/nb-team/share/bob')).status, 404);
    assert.equal(
      (await alice('DELETE', '/api/notebooks/nb-team/share/alice')).status,
      400,
      'the owner cannot leave',
    );
    assert.equal((await bob('DELETE', '/api/notebooks/nb-team/share/bob')).status, 204);
    const page = await pullAll(bob, bobCursor);
    assert.deepEqual(page.goneNotebooks, ['nb-team']);
    assert.deepEqual(page.gone, ['n-agenda']);
    assert.equal((await bob('GET', '/api/notes/n-agenda')).status, 404);
    // His own note stays his; it simply is no longer in a notebook he has.
    assert.equal((await bob('GET', '/api/notes/n-bobs')).body.role, 'owner');
  });

  it('shares a single note, cancels and declines invitations', async () => {
    await alice('POST', '/api/sync', push([newNote('n-solo', noteDoc('Solo'))]));
    const cases: [unknown, number][] = [
      [{ email: 'not-an-address', role: 'editor' }, 400],
      [{ email: 'bob@example.test', role: 'admin' }, 400],
      [{ email: 'alice@example.test', role: 'editor' }, 400],
      [{ role: 'editor' }, 400],
    ];
    for (const [body, status] of cases) {
      const reply = await alice('POST', '/api/notes/n-solo/share', body);
      assert.equal(reply.status, status, JSON.stringify(body));
      assert.ok(reply.body.error);
    }
    assert.equal(
      (await bob('POST', '/api/notes/n-solo/share', { email: 'dev@example.test', role: 'editor' }))
        .status,
      404,
    );
    await alice('POST', '/api/notes/n-solo/share', { email: 'bob@example.test', role: 'editor' });
    const [first] = (await bob('GET', '/api/invites')).body;
    assert.deepEqual([first.kind, first.title], ['note', 'Solo']);
    assert.equal((await carol('DELETE', `/api/invites/${first.id}`)).status, 403);
    assert.equal((await alice('DELETE', `/api/invites/${first.id}`)).status, 204);
    assert.deepEqual((await bob('GET', '/api/invites')).body, []);
    await alice('POST', '/api/notes/n-solo/share', { email: 'bob@example.test', role: 'editor' });
    const [second] = (await bob('GET', '/api/invites')).body;
    assert.equal((await bob('POST', `/api/invites/${second.id}/decline`)).status, 204);
    assert.equal((await bob('GET', '/api/notes/n-solo')).status, 404);
    await alice('POST', '/api/notes/n-solo/share', { email: 'bob@example.test', role: 'editor' });
    const [third] = (await bob('GET', '/api/invites')).body;
    await bob('POST', `/api/invites/${third.id}/accept`);
    const share = (await bob('GET', '/api/notes/n-solo/share')).body;
    assert.equal(share.canShare, false);
    assert.deepEqual(
      share.people.map((p: any) => [p.sub, p.name, p.role, p.me]),
      [['bob', 'Bob Baker', 'editor', true]],
    );
    assert.equal(
      (
        await alice('POST', '/api/notes/n-solo/share', {
          email: 'bob@example.test',
          role: 'viewer',
        })
      ).status,
      409,
    );
  });

  it('sends a renamed notebook without its notes, and takes a deleted one from its members', async () => {
    const nb = { id: 'nb-del', f: { name: reg('Old', 1), deleted: reg(false, 1) } };
    await alice(
      'POST',
      '/api/sync',
      push([newNote('n-in-del', noteDoc('Inside'), { notebook: reg('nb-del', 1) })], [nb]),
    );
    await alice('POST', '/api/notebooks/nb-del/share', {
      email: 'bob@example.test',
      role: 'editor',
    });
    const invite = (await bob('GET', '/api/invites')).body.find((i: any) => i.title === 'Old');
    await bob('POST', `/api/invites/${invite.id}/accept`);
    let cursor = (await pullAll(bob, bobCursor)).cursor;
    await alice('POST', '/api/sync', push([], [{ id: 'nb-del', f: { name: reg('New', 2) } }]));
    const renamed = await pullAll(bob, cursor);
    assert.deepEqual(
      renamed.notebooks.map((n: any) => n.f.name.v),
      ['New'],
    );
    assert.deepEqual(renamed.notes, []);
    cursor = renamed.cursor;
    await alice('POST', '/api/sync', push([], [{ id: 'nb-del', f: { deleted: reg(true, 3) } }]));
    const deleted = await pullAll(bob, cursor);
    assert.deepEqual(deleted.goneNotebooks, ['nb-del']);
    assert.deepEqual(deleted.gone, ['n-in-del']);
    const own = (await pullAll(alice)).notebooks.find((n: any) => n.id === 'nb-del');
    assert.equal(own.f.deleted.v, true, 'the owner keeps the tombstone');
  });
});
