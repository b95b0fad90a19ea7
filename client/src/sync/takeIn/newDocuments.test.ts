// @vitest-environment node
import * as Y from 'yjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { noteMap } from '../../store/workingSet';
import { toBase64 } from '../base64';
import { runSync } from '../engine/run';
import { applyNoteEntry } from '../entries';
import { closeClient, freshClient, noteEntry } from '../testing/fixture';
import { emptyPage, fakeService } from '../testing/fakeService';
import type { NoteEntry } from '../wire';
import type { ReadReply, ReadRequest } from './messages';
import { NewDocuments, WORKER_ANSWER_MS, WORKER_LEAST_NOTES } from './newDocuments';
import { readNotes } from './readNotes';

beforeEach(async () => {
  await freshClient();
});
afterEach(async () => {
  vi.unstubAllGlobals();
  await closeClient();
});

function update(build: (doc: Y.Doc) => void): string {
  const doc = new Y.Doc();
  build(doc);
  return toBase64(Y.encodeStateAsUpdate(doc));
}

function entry(id: string, updates: string[], tags: string[] = []): NoteEntry {
  return noteEntry(id, { updates, full: true, u: { tags: { v: tags, t: 5 } } });
}

const body = update((doc) => {
  doc.getText('title').insert(0, 'Trip 🧳');
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText('Pack the tent')]);
  doc.getXmlFragment('body').insert(0, [paragraph]);
});
const list = update((doc) => {
  const item = new Y.Map<unknown>();
  item.set('text', 'milk');
  item.set('checked', true);
  doc.getArray('items').insert(0, [item]);
});
// Two updates of one document, from two devices.
const first = new Y.Doc();
first.getText('title').insert(0, 'Draft');
const second = new Y.Doc();
Y.applyUpdate(second, Y.encodeStateAsUpdate(first));
second.getText('title').insert(5, ' two');
const twoUpdates = [
  toBase64(Y.encodeStateAsUpdate(first)),
  toBase64(Y.encodeStateAsUpdate(second, Y.encodeStateVector(first))),
];

const ENTRIES: [string, NoteEntry][] = [
  ['a title and a body', entry('n1', [body], ['travel'])],
  ['a checklist', entry('n2', [list])],
  ['a document in two updates', entry('n3', twoUpdates)],
  ['an empty document', entry('n4', [update(() => undefined)])],
];

/** The note as the page takes the entry in, with the documents given or reading them itself. */
function takeIn(item: NoteEntry, read?: ReadonlyMap<string, unknown>) {
  noteMap.clear();
  applyNoteEntry(item, false, read as never);
  const { edited, ...note } = noteMap.get(item.id)!;
  return { note, moved: edited !== undefined && edited >= Date.parse(item.created) };
}

describe('documents read beside the page', () => {
  it.each(ENTRIES)('make the same note as the page reading it: %s', (_, item) => {
    const reply = readNotes({
      batch: 1,
      notes: [{ id: item.id, updates: item.updates, u: item.u }],
    });
    expect(reply.documents.map(([id]) => id)).toEqual([item.id]);
    expect(takeIn(item, new Map(reply.documents))).toEqual(takeIn(item));
  });

  it('leave out a note whose updates cannot be read, for the page to meet the fault itself', () => {
    const reply = readNotes({
      batch: 7,
      notes: [
        { id: 'bad', updates: ['not base64!'], u: {} },
        { id: 'good', updates: [body], u: {} },
      ],
    });
    expect(reply).toMatchObject({ batch: 7 });
    expect(reply.documents.map(([id]) => id)).toEqual(['good']);
  });
});

/**
 * A worker running the reader in this thread; `fail` makes it break down instead, `stall`
 * never answer.
 */
function stubWorker(mode: 'answer' | 'fail' | 'stall'): {
  requests: ReadRequest[];
  made: () => number;
} {
  const requests: ReadRequest[] = [];
  let made = 0;
  class FakeWorker {
    constructor() {
      made += 1;
    }
    onmessage: ((event: { data: ReadReply }) => void) | null = null;
    onerror: (() => void) | null = null;
    onmessageerror: (() => void) | null = null;
    postMessage(request: ReadRequest): void {
      requests.push(structuredClone(request));
      setTimeout(() => {
        if (mode === 'fail') this.onerror?.();
        else if (mode === 'answer') this.onmessage?.({ data: structuredClone(readNotes(request)) });
      }, 0);
    }
    terminate(): void {}
  }
  vi.stubGlobal('Worker', FakeWorker);
  return { requests, made: () => made };
}

describe('a first pull with the take-in worker', () => {
  const fillers = Array.from({ length: WORKER_LEAST_NOTES }, (_, i) =>
    entry(`f${i}`, [update((doc) => doc.getText('title').insert(0, `Filler ${i}`))]),
  );
  const many = [...ENTRIES.map(([, item]) => item), ...fillers];

  it.each(['answer', 'fail'] as const)(
    'takes every note in when the worker does: %s',
    async (mode) => {
      const worker = stubWorker(mode);
      fakeService({ pull: () => ({ ...emptyPage('1'), notes: many }) });
      await runSync();
      expect(worker.requests.flatMap((request) => request.notes.map((note) => note.id))).toEqual(
        many.map((item) => item.id),
      );
      expect(noteMap.get('n1')!.preview).toMatchObject({ title: 'Trip 🧳', text: 'Pack the tent' });
      expect(noteMap.get('n1')!.preview.search).toContain('travel');
      expect(noteMap.get('n2')!.preview.items).toEqual([
        { text: 'milk', checked: true, indent: 0 },
      ]);
      expect(noteMap.get('n3')!.preview.title).toBe('Draft two');
      expect(noteMap.get('f7')!.preview.title).toBe('Filler 7');
    },
  );

  it('starts the worker with the first request of a first pull only', async () => {
    const worker = stubWorker('answer');
    const madeWhenAsked: number[] = [];
    fakeService({
      pull: (since) => {
        madeWhenAsked.push(worker.made());
        return since === '0' ? { ...emptyPage('1'), notes: many } : emptyPage(since);
      },
    });
    await runSync();
    // A later pull, with nothing new, starts none.
    await runSync();
    expect(madeWhenAsked).toEqual([1, 1]);
    expect(worker.made()).toBe(1);
  });

  it('leaves a few new notes, and notes already here, to the page', async () => {
    const worker = stubWorker('answer');
    const documents = new NewDocuments();
    expect((await documents.read(fillers.slice(1))).size).toBe(0);
    noteMap.set('f0', {} as never);
    expect((await documents.read(fillers)).size).toBe(0);
    expect(worker.requests).toHaveLength(0);
  });

  it('gives up on a worker that does not answer, and the page reads the notes itself', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      stubWorker('stall');
      const documents = new NewDocuments();
      const pending = documents.read(fillers);
      await vi.advanceTimersByTimeAsync(WORKER_ANSWER_MS - 1);
      let answered = false;
      void pending.then(() => (answered = true));
      await vi.advanceTimersByTimeAsync(0);
      expect(answered).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect((await pending).size).toBe(0);
      // Given up on for the rest of the pull: the next page goes to no worker.
      expect((await documents.read(fillers)).size).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it('answers what is pending empty once closed', async () => {
    stubWorker('answer');
    const documents = new NewDocuments();
    const pending = documents.read(fillers);
    documents.close();
    expect((await pending).size).toBe(0);
  });
});
