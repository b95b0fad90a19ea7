// @vitest-environment node
import * as Y from 'yjs';
import { describe, expect, it, vi } from 'vitest';
import { changeNote, openNoteDoc, releaseNoteDoc } from '../docs/noteDocs';
import { onNotesChanged, type ChangeNotice } from '../model/changes';
import { createNotebook } from '../model/create';
import { scheduledSaves } from '../model/saving';
import { setNoteField, setUserField } from '../model/setters';
import * as store from '../store/notesStore';
import { kvGet, loadAll, putNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { toBase64 } from './base64';
import { setSyncHandlers } from './engine/handlers';
import { isSyncRunning, runSync } from './engine/run';
import { syncStatus } from './engine/status';
import {
  docOf,
  noteEntry as entry,
  settle,
  syncedNote,
  titleOf,
  useFreshClient,
} from './testing/fixture';
import { emptyPage, fakeService, json } from './testing/fakeService';
import { CARRY_HOLD_MS, PULL_PAGES } from './pull';
import type { PullPage } from './wire';

vi.mock('../store/notesStore', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../store/notesStore')>();
  return {
    ...actual,
    beginPutNotes: vi.fn(actual.beginPutNotes),
    putNote: vi.fn(actual.putNote),
  };
});

useFreshClient();

function titleUpdate(title: string): string {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  return toBase64(Y.encodeStateAsUpdate(doc));
}

/** Runs of many pages take a while on a busy machine. */
const LONG_WAIT = { timeout: 15_000 };

/** Pages for three runs, the last one short: the runs after the first come by themselves. */
const RUNS_OF_PAGES = 2 * PULL_PAGES + 20;

/** Pages of one new note each, `count` of them before the last says there are no more. */
function notePages(count: number): (since: string) => PullPage {
  return (since) => {
    const index = Number(since);
    return {
      ...emptyPage(String(index + 1)),
      notes: [entry(`n${index}`, { full: true, updates: [titleUpdate(`Note ${index}`)] })],
      more: index + 1 < count,
    };
  };
}

/** Waits until the cursor of the last of `count` pages is stored and the runs have ended. */
async function pulledThrough(count: number): Promise<void> {
  await vi.waitFor(async () => expect(await kvGet('cursor')).toBe(String(count)), LONG_WAIT);
  await vi.waitFor(() => expect(isSyncRunning()).toBe(false), LONG_WAIT);
  await vi.advanceTimersByTimeAsync(CARRY_HOLD_MS);
}

function pages(...list: Partial<PullPage>[]): (since: string) => PullPage {
  return (since) => {
    const index = Number(since);
    return { ...emptyPage(String(index + 1)), ...list[index], cursor: String(index + 1) };
  };
}

/** A page's write that begins and then fails to commit. */
async function failedWrite(): Promise<{ committed: Promise<void> }> {
  return { committed: Promise.reject(new Error('Quota exceeded.')) };
}

async function stored<T>(read: () => T): Promise<T> {
  await vi.advanceTimersByTimeAsync(300);
  await settle();
  await loadAll();
  return read();
}

describe('note entries', () => {
  it('adds a note that comes whole', async () => {
    fakeService({
      pull: pages({ notes: [entry('n1', { full: true, updates: [titleUpdate('Trip')] })] }),
    });
    await runSync();
    const note = noteMap.get('n1')!;
    expect(note).toMatchObject({
      owner: 'alice',
      role: 'editor',
      created: Date.parse('2024-05-01T10:00:00.000Z'),
      bytes: 42,
      known: true,
      dirty: 0,
      pf: {},
      pu: {},
    });
    expect(titleOf(note.state)).toBe('Trip');
    expect(note.preview.title).toBe('Trip');
    expect(note.preview.search).toContain('trip');
    expect(await stored(() => noteMap.get('n1')?.preview.title)).toBe('Trip');
  });

  it('fetches whole a note that is not here when the entry holds only recent updates', async () => {
    const service = fakeService({
      pull: pages({ notes: [entry('n1', { updates: [titleUpdate('part')] })] }),
      note: (id) => entry(id, { updates: [titleUpdate('Whole')] }),
    });
    await runSync();
    expect(service.calls()).toEqual(['GET /api/sync?since=0', 'GET /api/notes/n1']);
    expect(titleOf(noteMap.get('n1')!.state)).toBe('Whole');
  });

  it('merges fields by stamp and keeps what is pending here on top', async () => {
    const note = syncedNote('Mine');
    setNoteField(note, 'colour', 'red');
    const colour = note.f['colour']!;
    setUserField(note, 'tags', ['mine']);
    fakeService({
      push: () => ({ ok: [], errors: [] }),
      pull: pages({
        notes: [
          entry(note.id, {
            owner: 'me',
            f: { colour: { v: 'blue', t: colour.t + 10_000 }, binned: { v: true, t: 9e12 } },
            u: { tags: { v: ['theirs'], t: 1 } },
          }),
        ],
      }),
    });
    await runSync();
    // The newer remote colour shows; the local one stays pending for the service to judge.
    expect(note.f['colour']!.v).toBe('blue');
    expect(note.f['binned']!.v).toBe(true);
    expect(note.u['tags']!.v).toEqual(['mine']);
    expect(note.pf['colour']).toEqual(colour);
  });

  it('makes changed tags searchable when only the fields changed', async () => {
    const note = syncedNote('Mine');
    fakeService({
      pull: pages({
        notes: [entry(note.id, { owner: 'me', u: { tags: { v: ['zebra'], t: 9e12 } } })],
      }),
    });
    const before = note.edited;
    await runSync();
    expect(note.preview.search).toContain('zebra');
    expect(note.preview.title).toBe('Mine');
    expect(note.edited).toBe(before);
  });

  it('merges remote updates into a note with unacknowledged local content', async () => {
    const note = syncedNote('A');
    const theirs = docOf(note.state);
    theirs.getText('title').insert(1, 'B');
    const remote = Y.encodeStateAsUpdate(theirs, Y.encodeStateVectorFromUpdate(note.state));
    const local = docOf(note.state);
    local.getText('title').insert(0, 'C');
    note.state = Y.mergeUpdates([note.state, Y.encodeStateAsUpdate(local)]);
    note.dirty = 1;
    fakeService({
      push: () => ({ ok: [], errors: [] }),
      pull: pages({ notes: [entry(note.id, { owner: 'me', updates: [toBase64(remote)] })] }),
    });
    await runSync();
    expect(titleOf(note.state)).toBe('CAB');
    expect(note.dirty).toBe(1);
  });
});

describe('pages', () => {
  it('applies notebooks, gone notes and gone notebooks, and tells about invitations', async () => {
    const gone = syncedNote('Old');
    const goneNotebook = createNotebook('Old');
    goneNotebook.known = true;
    goneNotebook.pf = {};
    await putNotebook(goneNotebook);
    const mine = createNotebook('Mine');
    mine.known = true;
    const invites = vi.fn();
    setSyncHandlers({ invites });
    const notices: ChangeNotice[] = [];
    onNotesChanged((n) => notices.push(n));
    fakeService({
      pull: pages({
        notebooks: [
          {
            id: 'nb1',
            owner: 'alice',
            role: 'viewer',
            people: [],
            f: { name: { v: 'Shared', t: 3 } },
          },
          { id: mine.id, owner: 'me', role: 'owner', people: [], f: { name: { v: 'X', t: 1 } } },
        ],
        gone: [gone.id, 'never-here'],
        goneNotebooks: [goneNotebook.id, 'nb-never-here'],
        invites: true,
      }),
    });
    await runSync();
    expect(notebookMap.get('nb1')).toMatchObject({ role: 'viewer', known: true, pf: {} });
    expect(notebookMap.get('nb1')!.f['name']!.v).toBe('Shared');
    // The local name is newer and still pending.
    expect(mine.f['name']!.v).toBe('Mine');
    expect(noteMap.has(gone.id)).toBe(false);
    expect(notebookMap.has(goneNotebook.id)).toBe(false);
    expect(invites).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(notices).toContainEqual({ all: true });
    await loadAll();
    expect([...notebookMap.keys()].sort()).toEqual([mine.id, 'nb1'].sort());
    expect(noteMap.has(gone.id)).toBe(false);
  });

  it('stores each page’s cursor and stops after 50 pages even when more follow', async () => {
    const service = fakeService({
      pull: (since) => ({ ...emptyPage(String(Number(since) + 1)), more: true }),
    });
    await runSync();
    expect(service.requests).toHaveLength(50);
    expect(await kvGet('cursor')).toBe('50');
    await runSync();
    expect(service.requests[50]!.path).toBe('/api/sync?since=50');
  });

  it('goes on at once from where a run stopped until every page is in, missing no note', async () => {
    const service = fakeService({ pull: notePages(RUNS_OF_PAGES) });
    await runSync();
    await pulledThrough(RUNS_OF_PAGES);
    expect(service.calls().filter((call) => call.startsWith('GET /api/sync'))).toHaveLength(
      RUNS_OF_PAGES,
    );
    await loadAll();
    expect(noteMap.size).toBe(RUNS_OF_PAGES);
    const last = noteMap.get(`n${RUNS_OF_PAGES - 1}`)!;
    expect(titleOf(last.state)).toBe(`Note ${RUNS_OF_PAGES - 1}`);
  });

  it.each([
    ['redraws the views of a pull that takes many runs as of one pull', RUNS_OF_PAGES, false],
    ['lets the views redraw when the run after a pull cut short does not come', Infinity, true],
  ])('%s, with every note taken in', async (_case, pageCount, offlineAfterFirst) => {
    fakeService({ pull: notePages(pageCount) });
    const notices: ChangeNotice[] = [];
    const stop = onNotesChanged((notice) => notices.push(notice));
    // The clock stands still: no run lasts long enough for a redraw of its own.
    vi.spyOn(performance, 'now').mockReturnValue(0);
    await runSync();
    if (offlineAfterFirst) {
      // The next run takes nothing in, and the held redraw must not stay held.
      vi.stubGlobal('navigator', { onLine: false });
      await vi.advanceTimersByTimeAsync(CARRY_HOLD_MS);
    } else {
      await pulledThrough(pageCount);
    }
    stop();
    vi.mocked(performance.now).mockRestore();
    vi.unstubAllGlobals();
    expect(notices).toEqual([{ all: true }]);
    expect(noteMap.size).toBe(offlineAfterFirst ? PULL_PAGES : pageCount);
  });

  it('stores the cursor only after the records it covers', async () => {
    fakeService({
      pull: pages({ notes: [entry('n1', { full: true, updates: [titleUpdate('Trip')] })] }),
    });
    await runSync();
    // No timer ran: the flush before the cursor wrote the note.
    await loadAll();
    expect(noteMap.has('n1')).toBe(true);
    expect(await kvGet('cursor')).toBe('1');
  });

  it('stores nothing for a page that brings nothing and leaves the cursor where it was', async () => {
    fakeService({ pull: () => emptyPage('7') });
    await runSync();
    expect(await kvGet('cursor')).toBe('7');
    vi.mocked(store.beginPutNotes).mockClear();
    await runSync();
    expect(store.beginPutNotes).not.toHaveBeenCalled();
    expect(await kvGet('cursor')).toBe('7');
  });

  it('writes a page of notes and its cursor in one transaction, not one per note', async () => {
    const notes = Array.from({ length: 200 }, (_, i) =>
      entry(`n${String(i).padStart(3, '0')}`, { full: true, updates: [titleUpdate(`Note ${i}`)] }),
    );
    fakeService({ pull: pages({ notes }) });
    vi.mocked(store.putNote).mockClear();
    vi.mocked(store.beginPutNotes).mockClear();
    await runSync();
    expect(store.putNote).not.toHaveBeenCalled();
    expect(store.beginPutNotes).toHaveBeenCalledTimes(1);
    expect(vi.mocked(store.beginPutNotes).mock.calls[0]![1]).toEqual({
      key: 'cursor',
      value: '1',
    });
    await loadAll();
    expect(noteMap.size).toBe(200);
    expect(titleOf(noteMap.get('n199')!.state)).toBe('Note 199');
    expect(await kvGet('cursor')).toBe('1');
  });

  it.each([
    ['cannot be begun', () => Promise.reject(new Error('Quota exceeded.'))],
    ['fails to commit', failedWrite],
  ])(
    'keeps the cursor and the note’s write pending when a page’s write %s',
    async (_case, write) => {
      vi.mocked(store.beginPutNotes).mockImplementationOnce(write);
      fakeService({
        pull: pages({ notes: [entry('n1', { full: true, updates: [titleUpdate('Trip')] })] }),
      });
      await runSync();
      expect(syncStatus()).toEqual({ status: 'error', detail: 'Quota exceeded.' });
      expect(await kvGet('cursor')).toBeUndefined();
      expect(scheduledSaves()).toBe(1);
      await vi.advanceTimersByTimeAsync(300);
      await settle();
      await loadAll();
      expect(noteMap.has('n1')).toBe(true);
    },
  );

  it.each([
    // Pages of 1 s each: the views redraw after 1, 4 and 16 s of pulling, and at the end.
    ['a long pull redraws a few times, not once a page', 20, 1000, 4],
    ['a quick pull redraws once, at its end', 20, 10, 1],
  ])('%s', async (_case, count, pageMs, redraws) => {
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += pageMs));
    const service = fakeService({
      pull: (since) => {
        const index = Number(since);
        const notes = [entry(`n${index}`, { full: true, updates: [titleUpdate(`${index}`)] })];
        return { ...emptyPage(String(index + 1)), notes, more: index + 1 < count };
      },
    });
    const notices: ChangeNotice[] = [];
    const stop = onNotesChanged((n) => notices.push(n));
    await runSync();
    // Every notice is delivered by the time the pull has ended, without waiting for a timer.
    expect(notices).toHaveLength(redraws);
    expect(service.calls().filter((call) => call.startsWith('GET /api/sync'))).toHaveLength(count);
    expect(noteMap.size).toBe(count);
    stop();
    vi.mocked(performance.now).mockRestore();
  });

  /** Three pages of one note each; the first page's write takes a second. */
  function threePagesFirstSlow(): void {
    const note = (i: number) => entry(`n${i}`, { full: true, updates: [titleUpdate(`${i}`)] });
    fakeService({
      pull: (since) => {
        const index = Number(since);
        return { ...emptyPage(String(index + 1)), notes: [note(index)], more: index < 2 };
      },
    });
    const actual = vi.mocked(store.beginPutNotes).getMockImplementation()!;
    // Longer than a save waits.
    vi.mocked(store.beginPutNotes).mockImplementationOnce(async (...args) => ({
      committed: new Promise((resolve) => setTimeout(resolve, 1000)).then(
        async () => (await actual(...args)).committed,
      ),
    }));
  }

  const writtenGroups = (): [string[], unknown][] =>
    vi
      .mocked(store.beginPutNotes)
      .mock.calls.map(([notes, kv]): [string[], unknown] => [notes.map((n) => n.id), kv]);

  it('takes in the next pages while a page is stored, then writes them together, each note once', async () => {
    threePagesFirstSlow();
    vi.mocked(store.putNote).mockClear();
    vi.mocked(store.beginPutNotes).mockClear();
    const run = runSync();
    await vi.advanceTimersByTimeAsync(500);
    // The later pages are in memory while the first is still being stored.
    expect(noteMap.has('n2')).toBe(true);
    expect(await kvGet('cursor')).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1000);
    await run;
    expect(store.putNote).not.toHaveBeenCalled();
    expect(writtenGroups()).toEqual([
      [['n0'], { key: 'cursor', value: '1' }],
      [['n1', 'n2'], { key: 'cursor', value: '3' }],
    ]);
    expect(await kvGet('cursor')).toBe('3');
  });

  it.each([
    ['that is closed', false],
    ['open in the editor', true],
  ])('keeps a change made to a note %s while its page is being stored', async (_case, open) => {
    threePagesFirstSlow();
    const run = runSync();
    await vi.advanceTimersByTimeAsync(500);
    expect(await kvGet('cursor')).toBeUndefined();
    const note = noteMap.get('n0')!;
    if (open) openNoteDoc(note);
    changeNote(note, (doc) => doc.getText('title').insert(1, ' edited'));
    await vi.advanceTimersByTimeAsync(1000);
    await run;
    expect(await kvGet('cursor')).toBe('3');
    if (open) releaseNoteDoc('n0');
    expect(titleOf(noteMap.get('n0')!.state)).toBe('0 edited');
    expect(await stored(() => titleOf(noteMap.get('n0')!.state))).toBe('0 edited');
  });

  it('takes in no further page while the next write is full', async () => {
    const perPage = 600;
    const page = (index: number) =>
      Array.from({ length: perPage }, (_, i) => entry(`p${index}-${i}`, { full: true }));
    fakeService({
      pull: (since) => {
        const index = Number(since);
        return { ...emptyPage(String(index + 1)), notes: page(index), more: index < 3 };
      },
    });
    const actual = vi.mocked(store.beginPutNotes).getMockImplementation()!;
    vi.mocked(store.beginPutNotes).mockImplementationOnce(async (...args) => ({
      committed: new Promise((resolve) => setTimeout(resolve, 1000)).then(
        async () => (await actual(...args)).committed,
      ),
    }));
    vi.mocked(store.beginPutNotes).mockClear();
    const run = runSync();
    await vi.advanceTimersByTimeAsync(500);
    // Pages 1 and 2 wait together for the first write; page 3 would make theirs too large.
    expect(noteMap.has('p2-0')).toBe(true);
    expect(noteMap.has('p3-0')).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    await run;
    expect(writtenGroups().map(([ids, kv]) => [ids.length, kv])).toEqual([
      [perPage, { key: 'cursor', value: '1' }],
      [2 * perPage, { key: 'cursor', value: '3' }],
      [perPage, { key: 'cursor', value: '4' }],
    ]);
  });

  it('keeps the cursor before every page of a grouped write that fails, and their notes pending', async () => {
    threePagesFirstSlow();
    vi.mocked(store.beginPutNotes).mockImplementationOnce(failedWrite);
    const run = runSync();
    await vi.advanceTimersByTimeAsync(1000);
    await run;
    expect(syncStatus()).toEqual({ status: 'error', detail: 'Quota exceeded.' });
    expect(await kvGet('cursor')).toBe('1');
    expect(scheduledSaves()).toBe(2);
    expect(await stored(() => [...noteMap.keys()].sort())).toEqual(['n0', 'n1', 'n2']);
  });

  it('begins a page’s write before it takes in the next page', async () => {
    fakeService({
      pull: (since) => {
        const index = Number(since);
        const notes = [entry(`n${index}`, { full: true, updates: [titleUpdate(`${index}`)] })];
        return { ...emptyPage(String(index + 1)), notes, more: index < 2 };
      },
    });
    const actual = vi.mocked(store.beginPutNotes).getMockImplementation()!;
    const inMemory: string[][] = [];
    vi.mocked(store.beginPutNotes).mockImplementation((...args) => {
      inMemory.push([...noteMap.keys()]);
      return actual(...args);
    });
    vi.mocked(store.beginPutNotes).mockClear();
    await runSync();
    expect(inMemory[0]).toEqual(['n0']);
    expect(writtenGroups().flatMap(([ids]) => ids)).toEqual(['n0', 'n1', 'n2']);
    vi.mocked(store.beginPutNotes).mockImplementation(actual);
  });

  it('redraws the views with the last page while its write is still being stored', async () => {
    fakeService({
      pull: pages({ notes: [entry('n1', { full: true, updates: [titleUpdate('Trip')] })] }),
    });
    const actual = vi.mocked(store.beginPutNotes).getMockImplementation()!;
    vi.mocked(store.beginPutNotes).mockImplementationOnce(async (...args) => {
      const write = await actual(...args);
      return {
        committed: new Promise((resolve) => setTimeout(resolve, 1000)).then(() => write.committed),
      };
    });
    const notices: ChangeNotice[] = [];
    const stop = onNotesChanged((n) => notices.push(n));
    const run = runSync();
    await vi.advanceTimersByTimeAsync(500);
    expect(notices).toEqual([{ note: 'n1' }]);
    expect(syncStatus().status).toBe('syncing');
    await vi.advanceTimersByTimeAsync(1000);
    await run;
    expect(syncStatus().status).toBe('synced');
    stop();
  });

  it('delivers what it took in when a later page fails', async () => {
    fakeService({
      pull: (since) => {
        if (since !== '0') return json(500, { error: 'broken' });
        return { ...emptyPage('1'), notes: [entry('n1', { full: true })], more: true };
      },
    });
    const notices: ChangeNotice[] = [];
    const stop = onNotesChanged((n) => notices.push(n));
    await runSync();
    expect(syncStatus().status).toBe('error');
    expect(notices).toEqual([{ note: 'n1' }]);
    stop();
  });

  it('goes on from the last page stored when a later page cannot be written', async () => {
    const note = (i: number) => entry(`n${i}`, { full: true, updates: [titleUpdate(`${i}`)] });
    const service = fakeService({
      pull: (since) => {
        const index = Number(since);
        return { ...emptyPage(String(index + 1)), notes: [note(index)], more: index < 2 };
      },
    });
    // The second page fails to be written while the third is already on its way.
    vi.mocked(store.beginPutNotes)
      .mockImplementationOnce(vi.mocked(store.beginPutNotes).getMockImplementation()!)
      .mockImplementationOnce(failedWrite);
    await runSync();
    expect(syncStatus()).toEqual({ status: 'error', detail: 'Quota exceeded.' });
    expect(await kvGet('cursor')).toBe('1');
    await runSync();
    expect(
      service
        .calls()
        .filter((call) => call.startsWith('GET /api/sync'))
        .slice(-2),
    ).toEqual(['GET /api/sync?since=1', 'GET /api/sync?since=2']);
    expect(await kvGet('cursor')).toBe('3');
    await loadAll();
    expect([...noteMap.keys()].sort()).toEqual(['n0', 'n1', 'n2']);
  });

  it.each(['notebooks', 'notes', 'gone', 'goneNotebooks'])(
    'fails as offline when the reply has no "%s"',
    async (list) => {
      const page: Record<string, unknown> = { ...emptyPage('7') };
      delete page[list];
      fakeService({ pull: () => json(200, page) });
      await runSync();
      expect(syncStatus()).toEqual({ status: 'offline', detail: '' });
      expect(await kvGet('cursor')).toBeUndefined();
    },
  );
});
