/**
 * The engine against the local notes service: this client in the page, and another device of
 * the same account played by plain requests with a session of its own.
 */
// Node's own Blob, which structured cloning keeps whole as a web view does.
// @vitest-environment node
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as Y from 'yjs';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startServer, type RunningServer } from '../account/testing/devserver';
import { installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { changeNote } from '../docs/noteDocs';
import { createNote, createNotebook } from '../model/create';
import { fieldValue } from '../model/registers';
import { setNoteField } from '../model/setters';
import { getFile, loadAll, putFile } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { fromBase64, toBase64 } from './base64';
import { setSyncHandlers } from './engine/handlers';
import { runSync } from './engine/run';
import { syncStatus } from './engine/status';
import { closeClient, docOf, freshClient, titleOf } from './testing/fixture';
import type { NoteEntry, PullPage, PushReply } from './wire';

let server: RunningServer;
let dataDir: string;
/** The service's push limit here: a note far smaller than the real one's can pass it. */
const PUSH_LIMIT = 200_000;

/** A Map-backed localStorage, which Node lacks. */
function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
    clear: () => items.clear(),
    key: (i) => [...items.keys()][i] ?? null,
    get length() {
      return items.size;
    },
  };
}

async function signIn(sub: string): Promise<string> {
  const answer = await fetch(`${server.url}/api/auth/app`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ as: sub }),
  });
  return ((await answer.json()) as { token: string }).token;
}

/** Another device, speaking to the service directly. */
class OtherDevice {
  constructor(readonly token: string) {}

  async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const answer = await fetch(server.url + path, {
      method,
      headers: {
        Authorization: `Bearer ${this.token}`,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status}`);
    return (answer.status === 204 ? null : await answer.json()) as T;
  }

  async note(id: string): Promise<NoteEntry> {
    return this.call('GET', `/api/notes/${id}`);
  }

  async pullAll(): Promise<PullPage[]> {
    const pages: PullPage[] = [];
    let cursor = '0';
    for (;;) {
      const page = await this.call<PullPage>('GET', `/api/sync?since=${cursor}`);
      pages.push(page);
      cursor = page.cursor;
      if (!page.more) return pages;
    }
  }
}

function stateOf(entry: NoteEntry): Uint8Array {
  return Y.mergeUpdates(entry.updates.map(fromBase64));
}

beforeAll(async () => {
  dataDir = mkdtempSync(join(tmpdir(), 'marlix-sync-'));
  // The service also takes file and push size limits, beyond what the shared typing names.
  const options = { port: 0, dataDir, devLogin: true, fileLimit: 1000, pushLimit: PUSH_LIMIT };
  server = await startServer(options);
});
afterAll(async () => {
  await server.close();
  rmSync(dataDir, { recursive: true, force: true });
});

let other: OtherDevice;

beforeEach(async () => {
  await freshClient();
  vi.stubGlobal('localStorage', memoryStorage());
  installShell();
  localStorage.setItem('marlix-notes-server', server.url);
  localStorage.setItem('marlix-notes-token', await signIn('dev'));
  other = new OtherDevice(await signIn('dev'));
});
afterEach(async () => {
  resetPlatform();
  await closeClient();
});

describe('against the local notes service', () => {
  it('sends a new note whole and merges edits made on two devices at once', async () => {
    const note = createNote({
      tags: ['groceries'],
      init: (doc) => doc.getText('title').insert(0, 'Shopping'),
    });
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(note).toMatchObject({ known: true, dirty: 0, pf: {}, pu: {} });

    const theirs = await other.note(note.id);
    expect(titleOf(stateOf(theirs))).toBe('Shopping');
    expect(fieldValue(theirs.u, 'tags')).toEqual(['groceries']);

    // Both devices change the note before either hears of the other.
    const theirDoc = docOf(stateOf(theirs));
    const before = Y.encodeStateVector(theirDoc);
    theirDoc.getText('title').insert(8, ' list');
    const reply = await other.call<PushReply>('POST', '/api/sync', {
      notebooks: [],
      notes: [
        {
          id: note.id,
          f: { colour: { v: 'yellow', t: Date.now() + 60_000 } },
          u: {},
          updates: [toBase64(Y.encodeStateAsUpdate(theirDoc, before))],
        },
      ],
    });
    expect(reply.ok).toEqual([note.id]);
    changeNote(note, (doc) => doc.getText('title').insert(0, 'My '));
    setNoteField(note, 'binned', true);

    await runSync();
    expect(titleOf(note.state)).toBe('My Shopping list');
    expect(fieldValue(note.f, 'colour')).toBe('yellow');
    expect(note).toMatchObject({ dirty: 0, pf: {}, pu: {} });
    const merged = await other.note(note.id);
    expect(titleOf(stateOf(merged))).toBe('My Shopping list');
    expect(fieldValue(merged.f, 'binned')).toBe(true);
    await loadAll();
    expect(titleOf(noteMap.get(note.id)!.state)).toBe('My Shopping list');
  });

  it('drops a note deleted on another device, even with edits of its own', async () => {
    const note = createNote({ init: (doc) => doc.getText('title').insert(0, 'Old') });
    await runSync();
    await other.call('DELETE', `/api/notes/${note.id}`);
    changeNote(note, (doc) => doc.getText('title').insert(3, ' and edited'));
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(noteMap.has(note.id)).toBe(false);
    await loadAll();
    expect(noteMap.has(note.id)).toBe(false);
  });

  it('uploads a file and marks one over the service’s limit as refused', async () => {
    const note = createNote();
    const files = [
      { id: crypto.randomUUID(), size: 10, name: 'small.txt' },
      { id: crypto.randomUUID(), size: 2000, name: 'big.bin' },
    ];
    for (const { id, size, name } of files) {
      await putFile({
        id,
        noteId: note.id,
        name,
        mime: 'text/plain',
        size,
        blob: new Blob(['x'.repeat(size)], { type: 'text/plain' }),
        uploaded: false,
        created: Date.now(),
      });
    }
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(await getFile(files[0]!.id)).toMatchObject({ uploaded: true });
    expect(await getFile(files[1]!.id)).toMatchObject({
      uploaded: false,
      failed: 'That file is too big: files can be up to 1000 bytes.',
    });
    const download = await fetch(`${server.url}/api/files/${files[0]!.id}`, {
      headers: { Authorization: `Bearer ${other.token}` },
    });
    expect(await download.text()).toBe('x'.repeat(10));
  });

  it('takes in on a fresh device the notes made on another', async () => {
    const made = [...Array(30)].map((_, i) => {
      const doc = new Y.Doc();
      doc.getText('title').insert(0, `Note ${i}`);
      return { id: crypto.randomUUID(), title: `Note ${i}`, update: Y.encodeStateAsUpdate(doc) };
    });
    await other.call('POST', '/api/sync', {
      notebooks: [],
      notes: made.map(({ id, update }) => ({
        id,
        f: { kind: { v: 'note', t: 1 } },
        u: { pinned: { v: true, t: 1 } },
        updates: [toBase64(update)],
      })),
    });
    await runSync();
    for (const { id, title } of made) {
      const note = noteMap.get(id);
      expect(note && titleOf(note.state)).toBe(title);
      expect(note).toMatchObject({ known: true, dirty: 0, owner: 'dev', role: 'owner' });
      expect(note!.preview.title).toBe(title);
      expect(fieldValue(note!.u, 'pinned')).toBe(true);
    }
    // Nothing came back to be pushed.
    expect([...noteMap.values()].every((n) => n.dirty === 0)).toBe(true);
  });

  it('leaves a note too large for the service behind, names it, and syncs the rest both ways', async () => {
    const tooLarge = vi.fn();
    setSyncHandlers({ tooLarge });
    const big = createNote({ init: (doc) => doc.getText('title').insert(0, 'x'.repeat(300_000)) });
    const small = createNote({ init: (doc) => doc.getText('title').insert(0, 'Small') });
    const notebook = createNotebook('Sent beside them');
    const doc = new Y.Doc();
    doc.getText('title').insert(0, 'From elsewhere');
    const theirs = crypto.randomUUID();
    await other.call('POST', '/api/sync', {
      notebooks: [],
      notes: [
        {
          id: theirs,
          f: { kind: { v: 'note', t: 1 } },
          u: {},
          updates: [toBase64(Y.encodeStateAsUpdate(doc))],
        },
      ],
    });

    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(small).toMatchObject({ known: true, dirty: 0 });
    expect(notebook).toMatchObject({ known: true, pf: {} });
    expect(titleOf((await other.note(small.id)).updates.map(fromBase64)[0]!)).toBe('Small');
    expect(titleOf(noteMap.get(theirs)!.state)).toBe('From elsewhere');
    expect(big).toMatchObject({ known: false, dirty: 1 });
    expect(tooLarge.mock.calls).toEqual([
      [big.id, `The request is too large (the limit is ${PUSH_LIMIT} bytes).`],
    ]);

    // Unchanged, it is not sent again; changed, it is tried again, and still nothing waits.
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(tooLarge).toHaveBeenCalledTimes(1);
    changeNote(big, (doc) => doc.getText('title').insert(0, 'Big: '));
    const later = createNote({ init: (doc) => doc.getText('title').insert(0, 'Later') });
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(tooLarge).toHaveBeenCalledTimes(2);
    expect(later.known).toBe(true);
    expect(big.known).toBe(false);
    setSyncHandlers({ tooLarge: () => undefined });
  });
});
