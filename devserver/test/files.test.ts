import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { call, client, devToken, newNote, noteDoc, push, testServer } from './helpers.ts';

describe('attachments', async () => {
  const server = await testServer({ fileLimit: 1000, storageLimit: 1500 });
  const alice = client(server.url, await devToken(server.url, 'alice'));
  const bob = client(server.url, await devToken(server.url, 'bob'));
  await alice('POST', '/api/sync', push([newNote('n-files', noteDoc('With files'))]));

  it('stores an upload and gives the same bytes and type back', async () => {
    const bytes = new Uint8Array([137, 80, 78, 71, 0, 1, 2, 255]);
    const put = await alice(
      'PUT',
      '/api/notes/n-files/files/f-png?name=' + encodeURIComponent('scan one.png'),
      bytes,
      {
        'Content-Type': 'image/png',
      },
    );
    assert.equal(put.status, 204);
    const res = await fetch(`${server.url}/api/files/f-png`, {
      headers: { Authorization: `Bearer ${await devToken(server.url, 'alice')}` },
    });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'image/png');
    assert.equal(res.headers.get('x-content-type-options'), 'nosniff');
    assert.match(res.headers.get('content-disposition')!, /scan%20one\.png/);
    assert.deepEqual(new Uint8Array(await res.arrayBuffer()), bytes);
    const me = (await alice('GET', '/api/me')).body;
    assert.deepEqual([me.notes, me.used, me.limit, me.fileLimit], [1, 8, 1500, 1000]);
    // Sending the same file again (a retried upload) replaces it.
    assert.equal(
      (
        await alice('PUT', '/api/notes/n-files/files/f-png?name=scan.png', bytes, {
          'Content-Type': 'image/png',
        })
      ).status,
      204,
    );
    assert.equal((await alice('GET', '/api/me')).body.used, 8);
  });

  it('answers 413 for a file over the limit, declared or streamed', async () => {
    const big = new Uint8Array(1001);
    const declared = await alice('PUT', '/api/notes/n-files/files/f-big?name=big.bin', big, {
      'Content-Type': 'application/octet-stream',
    });
    assert.equal(declared.status, 413);
    assert.match(declared.body.error, /too big/);
    const streamed = await fetch(`${server.url}/api/notes/n-files/files/f-big2?name=big.bin`, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${await devToken(server.url, 'alice')}` },
      body: new ReadableStream({
        start(c) {
          c.enqueue(new Uint8Array(600));
          c.enqueue(new Uint8Array(600));
          c.close();
        },
      }),
      duplex: 'half',
    } as RequestInit);
    assert.equal(streamed.status, 413);
    assert.equal((await alice('GET', '/api/files/f-big2')).status, 404);
    // Exactly the limit is fine; past the account's storage is not.
    assert.equal(
      (await alice('PUT', '/api/notes/n-files/files/f-max?name=max', new Uint8Array(1000))).status,
      204,
    );
    const full = await alice(
      'PUT',
      '/api/notes/n-files/files/f-more?name=more',
      new Uint8Array(900),
    );
    assert.equal(full.status, 413);
    assert.match(full.body.error, /storage is full/);
  });

  it('refuses uploads and downloads to people without the note', async () => {
    assert.equal((await bob('GET', '/api/files/f-png')).status, 404);
    assert.equal((await bob('PUT', '/api/notes/n-files/files/f-bob?name=x', 'x')).status, 404);
    assert.equal((await alice('PUT', '/api/notes/n-none/files/f-x?name=x', 'x')).status, 404);
    assert.equal((await call(server.url, 'GET', '/api/files/f-png')).status, 401);
    // An id that another note already uses is refused rather than moved.
    await alice('POST', '/api/sync', push([newNote('n-other', noteDoc('Other'))]));
    assert.equal((await alice('PUT', '/api/notes/n-other/files/f-png?name=x', 'x')).status, 409);
  });

  it("deletes a note's files with the note", async () => {
    assert.equal((await alice('DELETE', '/api/notes/n-files')).status, 204);
    assert.equal((await alice('GET', '/api/files/f-png')).status, 404);
    assert.equal((await alice('GET', '/api/me')).body.used, 0);
  });
});
