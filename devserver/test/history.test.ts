import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import * as Y from 'yjs';
import { b64, client, devToken, newNote, noteDoc, push, testServer, titleOf } from './helpers.ts';

describe('earlier versions', async () => {
  const server = await testServer();
  const alice = client(server.url, await devToken(server.url, 'alice'));
  const bob = client(server.url, await devToken(server.url, 'bob'));

  it("keeps the day's last state as a version and gives it whole", async () => {
    const doc = noteDoc('First');
    await alice('POST', '/api/sync', push([newNote('n-hist', doc)]));
    const vector = Y.encodeStateVector(doc);
    doc.getText('title').insert(5, ' and second');
    await alice(
      'POST',
      '/api/sync',
      push([{ id: 'n-hist', f: {}, u: {}, updates: [b64(Y.encodeStateAsUpdate(doc, vector))] }]),
    );
    const list = (await alice('GET', '/api/notes/n-hist/history')).body;
    assert.equal(list.length, 1, 'one version per day');
    assert.ok(!Number.isNaN(Date.parse(list[0].at)));
    const version = (await alice('GET', `/api/notes/n-hist/history/${list[0].id}`)).body;
    assert.equal(titleOf([version.data]), 'First and second');
    // A push that adds nothing new makes no version change and is no write.
    const again = await alice(
      'POST',
      '/api/sync',
      push([{ id: 'n-hist', f: {}, u: {}, updates: [b64(Y.encodeStateAsUpdate(doc))] }]),
    );
    assert.deepEqual(again.body.ok, ['n-hist']);
  });

  it('answers 404 for unknown notes and versions and for people without the note', async () => {
    assert.equal((await alice('GET', '/api/notes/n-none/history')).status, 404);
    assert.equal((await alice('GET', '/api/notes/n-hist/history/v-none')).status, 404);
    assert.equal((await bob('GET', '/api/notes/n-hist/history')).status, 404);
  });
});
