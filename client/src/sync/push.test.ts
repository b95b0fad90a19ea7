// Node's own Blob and structured clone, as a web view's.
// @vitest-environment node
import * as Y from 'yjs';
import { describe, expect, it, vi } from 'vitest';
import { changeNote, openNoteDoc, releaseNoteDoc } from '../docs/noteDocs';
import { createNote, createNotebook } from '../model/create';
import { setNoteField, setNotebookField, setUserField } from '../model/setters';
import { loadAll } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { fromBase64, toBase64 } from './base64';
import { BATCH_STATE_BYTES, takeBatch } from './batches';
import { runSync } from './engine/run';
import { syncStatus } from './engine/status';
import { docOf, settle, syncedNote, titleOf, useFreshClient } from './testing/fixture';
import { deferred, fakeService, json } from './testing/fakeService';
import type { PushReply } from './wire';

useFreshClient();

/** A note whose stored state is `bytes` long (zeros read as an empty update). */
function noteOfSize(bytes: number) {
  const note = createNote();
  note.state = new Uint8Array(bytes);
  return note;
}

describe('what a push sends', () => {
  it('sends nothing when nothing is pending, and still pulls and uploads', async () => {
    syncedNote();
    const service = fakeService();
    await runSync();
    expect(service.calls()).toEqual(['GET /api/sync?since=0']);
    expect(syncStatus().status).toBe('synced');
  });

  it('sends a renamed notebook alone when only its name changed', async () => {
    const notebook = createNotebook('Work');
    notebook.known = true;
    notebook.pf = {};
    syncedNote();
    setNotebookField(notebook, 'name', 'Office');
    const service = fakeService();
    await runSync();
    expect(service.pushes()).toEqual([
      { notebooks: [{ id: notebook.id, f: { name: notebook.f['name'] } }], notes: [] },
    ]);
    expect(notebook.pf).toEqual({});
  });

  it('sends full maps for a note the service lacks and only pending ones for a known note', async () => {
    const fresh = createNote({ tags: ['a'] });
    const known = syncedNote();
    setNoteField(known, 'colour', 'red');
    setUserField(known, 'pinned', true);
    const service = fakeService();
    await runSync();
    const [body] = service.pushes();
    const byId = new Map(body!.notes.map((n) => [n.id, n]));
    expect(byId.get(fresh.id)).toMatchObject({ f: fresh.f, u: fresh.u });
    expect(Object.keys(byId.get(fresh.id)!.f).sort()).toEqual(
      ['binned', 'colour', 'kind', 'notebook'].sort(),
    );
    expect(byId.get(known.id)).toEqual({
      id: known.id,
      f: { colour: known.f['colour'] },
      u: { pinned: known.u['pinned'] },
      // Fields only: the document has nothing new.
      updates: [],
    });
  });

  it('sends a known note only the content the service has not acknowledged', async () => {
    const note = syncedNote('Plans');
    const acknowledged = note.state;
    changeNote(note, (doc) => doc.getText('title').insert(5, ' for May'));
    const service = fakeService();
    await runSync();
    const update = fromBase64(service.pushes()[0]!.notes[0]!.updates[0]!);
    // Alone the diff lacks "Plans"; on the service's copy it completes the title.
    expect(titleOf(update)).toBe('');
    const copy = docOf(acknowledged);
    Y.applyUpdate(copy, update);
    expect(copy.getText('title').toString()).toBe('Plans for May');
  });
});

describe('batches', () => {
  it.each([
    ['250 small notes', [...Array(250)].map(() => 10), [100, 100, 50]],
    ['1,000,000 then 5,000,000 bytes, then more', [1_000_000, 5_000_000, 10], [2, 1]],
    ['a batch that has reached 4,000,000 bytes', [BATCH_STATE_BYTES, 10, 10], [1, 2]],
    ['a batch just below the limit', [BATCH_STATE_BYTES - 1, 10, 10], [2, 1]],
    ['one large note', [9_000_000], [1]],
  ])('%s', (_case, sizes, expected) => {
    const pending = [...sizes];
    const batches: number[] = [];
    while (pending.length > 0) batches.push(takeBatch(pending, (size) => size).length);
    expect(batches).toEqual(expected);
  });

  it('sends 250 pending notes in three requests, the notebooks only in the first', async () => {
    const notebook = createNotebook('Work');
    const notes = [...Array(250)].map(() => createNote({ notebook: notebook.id }));
    const service = fakeService();
    await runSync();
    const pushes = service.pushes();
    expect(pushes.map((p) => p.notes.length)).toEqual([100, 100, 50]);
    expect(pushes.map((p) => p.notebooks.map((n) => n.id))).toEqual([[notebook.id], [], []]);
    expect(pushes.flatMap((p) => p.notes.map((n) => n.id))).toEqual(notes.map((n) => n.id));
    expect(notes.every((n) => n.known && n.dirty === 0)).toBe(true);
    expect(notebook.known).toBe(true);
  });

  it('puts notes of 1,000,000 and 5,000,000 bytes into one request', async () => {
    const big = [noteOfSize(1_000_000), noteOfSize(5_000_000), noteOfSize(100)];
    const service = fakeService();
    await runSync();
    expect(service.pushes().map((p) => p.notes.map((n) => n.id))).toEqual([
      [big[0]!.id, big[1]!.id],
      [big[2]!.id],
    ]);
  });
});

describe('the reply', () => {
  it('keeps pending what was typed and set while the push was away', async () => {
    const note = syncedNote('Plans');
    setNoteField(note, 'colour', 'red');
    setUserField(note, 'pinned', true);
    changeNote(note, (doc) => doc.getText('title').insert(5, '!'));
    const reply = deferred<PushReply>();
    const service = fakeService({ push: () => reply.promise });
    const run = runSync();
    await vi.waitFor(() => expect(service.pushes()).toHaveLength(1));
    const sentState = note.state;
    changeNote(note, (doc) => doc.getText('title').insert(6, '?'));
    setNoteField(note, 'colour', 'blue');
    reply.resolve({ ok: [note.id], errors: [] });
    await run;

    // The count stays as it is, above the one sent, until a push covers the later edit.
    expect(note.dirty).toBe(2);
    expect(Object.keys(note.pf)).toEqual(['colour']);
    expect(note.pf['colour']!.v).toBe('blue');
    expect(note.pu).toEqual({});
    expect([...note.acked]).toEqual([...Y.encodeStateVectorFromUpdate(sentState)]);
    // The next push carries only the question mark.
    await runSync();
    const next = service.pushes()[1]!.notes[0]!;
    expect(next.f).toEqual({ colour: note.f['colour'] });
    const copy = docOf(sentState);
    Y.applyUpdate(copy, fromBase64(next.updates[0]!));
    expect(copy.getText('title').toString()).toBe('Plans!?');
    expect(note.dirty).toBe(0);
  });

  it('replaces a known note answered 404 by the service copy, fields merged by stamp', async () => {
    const note = syncedNote('Mine');
    setNoteField(note, 'colour', 'red');
    changeNote(note, (doc) => doc.getText('title').insert(4, ' edited'));
    const theirs = docOf(Y.encodeStateAsUpdate(new Y.Doc()));
    theirs.getText('title').insert(0, 'Theirs');
    const service = fakeService({
      push: (body) => ({
        ok: [],
        errors: body.notes.map((n) => ({ id: n.id, status: 404, error: 'Gone.' })),
      }),
      note: (id) => ({
        id,
        owner: 'someone',
        role: 'editor',
        created: '2024-01-01T00:00:00.000Z',
        people: [],
        bytes: 9,
        f: { colour: { v: 'green', t: 1 }, kind: { v: 'list', t: 9e12 } },
        u: {},
        updates: [toBase64(Y.encodeStateAsUpdate(theirs))],
      }),
    });
    await runSync();
    expect(service.calls()).toContain(`GET /api/notes/${note.id}`);
    expect(noteMap.get(note.id)).toBe(note);
    expect(titleOf(note.state)).toBe('Theirs');
    expect(note).toMatchObject({ dirty: 0, pf: {}, pu: {}, role: 'editor', known: true });
    // The local colour is newer than the service's; its newer kind wins.
    expect(note.f['colour']!.v).toBe('red');
    expect(note.f['kind']!.v).toBe('list');
    expect(syncStatus().status).toBe('synced');
  });

  it('keeps the content of a known note answered 404 when it cannot be fetched', async () => {
    const note = syncedNote('Mine');
    changeNote(note, (doc) => doc.getText('title').insert(4, ' edited'));
    fakeService({
      push: (body) => ({
        ok: [],
        errors: body.notes.map((n) => ({ id: n.id, status: 404, error: 'Gone.' })),
      }),
    });
    await runSync();
    expect(titleOf(note.state)).toBe('Mine edited');
    expect(note).toMatchObject({ dirty: 0, pf: {}, pu: {} });
    await vi.advanceTimersByTimeAsync(300);
    await settle();
    await loadAll();
    expect(noteMap.get(note.id)).toMatchObject({ dirty: 0, pf: {}, pu: {} });
  });

  it('fetches a refused note again once the editor that has it open has closed', async () => {
    const note = syncedNote('Mine');
    const copy = docOf(note.state);
    copy.getText('title').insert(4, ' (shared)');
    const serviceCopy = Y.encodeStateAsUpdate(copy);
    const doc = openNoteDoc(note);
    doc.getText('title').insert(0, 'Not ');
    const service = fakeService({
      push: (body) => ({
        ok: [],
        errors: body.notes.map((n) => ({
          id: n.id,
          status: 403,
          error: 'You can only view this note.',
        })),
      }),
      note: (id) => ({
        id,
        owner: 'someone',
        role: 'viewer',
        created: '2024-01-01T00:00:00.000Z',
        people: [],
        bytes: 9,
        f: {},
        u: {},
        updates: [toBase64(serviceCopy)],
      }),
    });
    await runSync();
    // The editor keeps what it shows, and the stored state still holds all of it.
    expect(doc.getText('title').toString()).toBe('Not Mine (shared)');
    expect(titleOf(note.state)).toBe('Not Mine (shared)');
    expect(note).toMatchObject({ dirty: 0, pf: {}, pu: {}, role: 'viewer' });
    releaseNoteDoc(note.id);
    await runSync();
    expect(service.calls().filter((c) => c === `GET /api/notes/${note.id}`)).toHaveLength(2);
    expect(titleOf(note.state)).toBe('Mine (shared)');
    await runSync();
    expect(service.calls().filter((c) => c === `GET /api/notes/${note.id}`)).toHaveLength(2);
  });

  it('deletes here a note the service never had when it answers 403', async () => {
    const note = createNote();
    const service = fakeService({
      push: (body) => ({
        ok: [],
        errors: body.notes.map((n) => ({ id: n.id, status: 403, error: 'No.' })),
      }),
    });
    await runSync();
    expect(noteMap.has(note.id)).toBe(false);
    expect(service.calls().some((c) => c.startsWith('GET /api/notes/'))).toBe(false);
    await loadAll();
    expect(noteMap.has(note.id)).toBe(false);
  });

  it('keeps pending a note refused for another reason and a notebook not accepted', async () => {
    const note = createNote();
    const notebook = createNotebook('Work');
    fakeService({
      push: () => ({ ok: [], errors: [{ id: note.id, status: 500, error: 'Busy.' }] }),
    });
    await runSync();
    expect(note).toMatchObject({ known: false, dirty: 1 });
    expect(Object.keys(note.pf).length).toBe(4);
    expect(notebook.known).toBe(false);
    expect(notebookMap.get(notebook.id)!.pf).toEqual(notebook.f);
    // The note's own error is not the run's.
    expect(syncStatus().status).toBe('synced');
  });

  it('fails the run on a reply without its two lists', async () => {
    createNote();
    fakeService({ push: () => json(200, { ok: [] }) });
    await runSync();
    expect(syncStatus().status).toBe('offline');
  });
});
