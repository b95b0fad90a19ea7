// @vitest-environment node
import * as Y from 'yjs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openNoteDoc, releaseNoteDoc } from '../docs/noteDocs';
import { queryNotes } from '../model/query';
import type { RegisterMap } from '../model/records';
import { kvGet, loadAll } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { badObject, oddDocuments, oddFields } from '../testing/oddNotes.mjs';
import { toBase64 } from './base64';
import { loadCursor } from './cursor';
import { runSync } from './engine/run';
import { syncStatus } from './engine/status';
import { HELD_KEY_PREFIX } from './heldEntries';
import { noteEntry, settle, titleOf, useFreshClient } from './testing/fixture';
import { emptyPage, fakeService } from './testing/fakeService';
import type { NoteEntry, PullPage } from './wire';

useFreshClient();
afterEach(() => {
  vi.restoreAllMocks();
});

const registers = (values: Record<string, unknown> = {}): RegisterMap =>
  Object.fromEntries(Object.entries(values).map(([name, v]) => [name, { v, t: 5 }]));

function update(fill: (doc: Y.Doc) => void): string {
  const doc = new Y.Doc();
  fill(doc);
  return toBase64(Y.encodeStateAsUpdate(doc));
}

/** A note of another device of the person's, whole, titled as given. */
const titled = (id: string, extra: Partial<NoteEntry> = {}): NoteEntry =>
  noteEntry(id, {
    owner: 'me',
    role: 'owner',
    full: true,
    updates: [update((doc) => doc.getText('title').insert(0, id))],
    ...extra,
  });

/** Pages by cursor: the n-th run's pull is answered by the n-th page, then nothing. */
function pagesByRun(...notes: NoteEntry[][]): (since: string) => PullPage {
  return (since) => {
    const index = Number(since);
    return {
      ...emptyPage(since),
      ...(index < notes.length && { notes: notes[index] }),
      cursor: String(Math.min(index + 1, notes.length)),
    };
  };
}

const listed = () => queryNotes({ kind: 'notes' }, '').map((note) => note.id);

/** The odd note arrives beside a plain one; later notes still arrive, also after a restart. */
async function arrivesAndSyncGoesOn(odd: NoteEntry, oddListed = true): Promise<void> {
  fakeService({
    pull: pagesByRun(
      [titled('plain', { created: '2024-01-01T00:00:00.000Z' }), odd],
      [titled('later')],
      [titled('after-restart')],
    ),
  });
  await runSync();
  expect(syncStatus()).toEqual({ status: 'synced', detail: '' });
  expect(listed()).toEqual(expect.arrayContaining(['plain', ...(oddListed ? [odd.id] : [])]));
  await runSync();
  expect(syncStatus().status).toBe('synced');
  expect(listed()).toContain('later');
  await vi.advanceTimersByTimeAsync(300);
  await settle();
  // A restart: the working set and the cursor come from the store again.
  noteMap.clear();
  await loadAll();
  await loadCursor();
  expect(listed()).toEqual(
    expect.arrayContaining(['plain', 'later', ...(oddListed ? [odd.id] : [])]),
  );
  await runSync();
  expect(syncStatus().status).toBe('synced');
  expect(listed()).toContain('after-restart');
}

describe('notes another device pushed', () => {
  it.each(oddFields)(
    'with %s of the wrong type arrive, and so do later ones',
    async (_, { f, u }) => {
      const odd = titled('odd', {
        f: { ...registers({ kind: 'note' }), ...registers(f) },
        u: registers(u),
      });
      await arrivesAndSyncGoesOn(odd);
      expect(noteMap.get('odd')!.preview.title).toBe('odd');
    },
  );

  it.each(oddDocuments)(
    'holding %s arrive, open unchanged, and later ones arrive',
    async (_, { kind, fill, reads }) => {
      const odd = titled('odd', { f: registers({ kind }), updates: [update(fill)] });
      await arrivesAndSyncGoesOn(odd);
      const note = noteMap.get('odd')!;
      if (reads.items)
        expect(note.preview.items.map((item) => [item.text, item.checked])).toEqual(reads.items);
      if (reads.text) expect(note.preview.text.startsWith(reads.text)).toBe(true);
      const state = note.state;
      openNoteDoc(note);
      releaseNoteDoc(note.id);
      expect(note.state).toBe(state);
      expect(note.dirty).toBe(0);
    },
    // The note nested 10,000 deep is read several times over: allow for a busy machine.
    60_000,
  );
});

describe('an entry that cannot be taken in', () => {
  const damaged = (id: string): NoteEntry =>
    titled(id, { updates: [toBase64(new Uint8Array([1, 200, 3, 7, 250]))] });

  it('is held as it came, named once, and the others arrive', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const odd = damaged('odd');
    await arrivesAndSyncGoesOn(odd, false);
    expect(noteMap.has('odd')).toBe(false);
    expect(await kvGet(`${HELD_KEY_PREFIX}odd`)).toEqual(odd);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0]![0])).toContain('odd');
  });

  it('leaves a note that is here as it was', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fakeService({ pull: pagesByRun([titled('mine')], [damaged('mine'), titled('next')]) });
    await runSync();
    const before = { ...noteMap.get('mine')! };
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(noteMap.get('mine')).toEqual(before);
    expect(titleOf(noteMap.get('mine')!.state)).toBe('mine');
    expect(listed()).toContain('next');
  });

  it('fetched whole leaves no empty note behind, for the editor to add an item to', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fakeService({
      pull: pagesByRun([{ ...titled('odd'), full: false }, titled('next')]),
      note: (id) => ({ ...damaged(id), full: undefined }),
    });
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(noteMap.has('odd')).toBe(false);
    expect(listed()).toContain('next');
  });
});

it('takes in a note with a bad object as its tag beside its others', async () => {
  fakeService({
    pull: pagesByRun([titled('tagged', { u: registers({ tags: ['a', badObject()] }) })]),
  });
  await runSync();
  expect(noteMap.get('tagged')!.preview.search).toContain('a');
});
