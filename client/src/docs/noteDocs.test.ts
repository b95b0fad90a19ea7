import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { onNotesChanged, type ChangeNotice } from '../model/changes';
import { createNote } from '../model/create';
import { onLocalChange } from '../model/localChange';
import type { NoteRecord } from '../model/records';
import { flushSaves } from '../model/saving';
import { withSeed } from '../testing/seededRandom.mjs';
import { deleteStore, loadAll, openStore } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { outstandingUpdates } from './localState';
import {
  applyRemoteUpdates,
  changeNote,
  isNoteDocOpen,
  openNoteDoc,
  releaseNoteDoc,
} from './noteDocs';
import { REMOTE_ORIGIN } from './origin';
import { emptyState, emptyStateVector, readStateVector } from './stateVector';

const NOW = Date.UTC(2024, 4, 1, 12);
let notices: ChangeNotice[];
let localChanges: number;
let stopListening: () => void;
let accounts = 0;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(NOW);
  accounts += 1;
  await openStore(`docs-${accounts}`);
  notices = [];
  localChanges = 0;
  stopListening = onNotesChanged((change) => notices.push(change));
  onLocalChange(() => (localChanges += 1));
});

afterEach(async () => {
  for (const id of noteMap.keys()) while (isNoteDocOpen(id)) releaseNoteDoc(id);
  vi.runAllTimers();
  await flushSaves();
  stopListening();
  onLocalChange(() => undefined);
  noteMap.clear();
  await deleteStore(`docs-${accounts}`);
  vi.useRealTimers();
});

/** The content of a document as plain values, for comparing two copies. */
function content(doc: Y.Doc): unknown {
  return {
    title: doc.getText('title').toString(),
    body: doc.getXmlFragment('body').toString(),
    items: doc.getArray('items').toJSON(),
  };
}

function docFrom(state: Uint8Array): Y.Doc {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, state, REMOTE_ORIGIN);
  return doc;
}

function checklistItem(text: string, checked = false): Y.Map<unknown> {
  const item = new Y.Map<unknown>();
  item.set('id', text);
  item.set('text', text);
  item.set('checked', checked);
  item.set('indent', 0);
  return item;
}

/** A note whose creation has been saved and announced, so that only later effects count. */
function settledNote(init?: (doc: Y.Doc) => void): NoteRecord {
  const note = createNote(init ? { init } : {});
  vi.runAllTimers();
  notices = [];
  localChanges = 0;
  return note;
}

/** An edit made on another device, as the notes service would pass it on. */
function editElsewhere(note: NoteRecord, edit: (doc: Y.Doc) => void): Uint8Array {
  const doc = docFrom(note.state);
  const before = Y.encodeStateVector(doc);
  edit(doc);
  return Y.encodeStateAsUpdate(doc, before);
}

describe('opening and releasing', () => {
  it('shares one document between openers and closes it at the last release', () => {
    const note = settledNote((doc) => doc.getText('title').insert(0, 'Plans'));
    const first = openNoteDoc(note);
    const second = openNoteDoc(note);
    expect(second).toBe(first);
    expect(first.getText('title').toString()).toBe('Plans');
    releaseNoteDoc(note.id);
    expect(isNoteDocOpen(note.id)).toBe(true);
    first.getText('title').insert(5, '!');
    // The last release recomputes the preview without waiting for the preview timer.
    vi.advanceTimersByTime(0);
    notices = [];
    releaseNoteDoc(note.id);
    expect(isNoteDocOpen(note.id)).toBe(false);
    expect(note.preview.title).toBe('Plans!');
    vi.advanceTimersByTime(0);
    expect(notices).toEqual([{ note: note.id }]);
    // Reopening loads the stored state afresh.
    const reopened = openNoteDoc(note);
    expect(reopened).not.toBe(first);
    expect(reopened.getText('title').toString()).toBe('Plans!');
  });

  it('ignores a release without an opening', () => {
    expect(() => releaseNoteDoc('never-opened')).not.toThrow();
  });
});

describe('local edits of an open note', () => {
  it('count each transaction, move edited, keep acked, and preview 300 ms after the last', () => {
    const note = settledNote();
    const acked = note.acked;
    const dirty = note.dirty;
    const doc = openNoteDoc(note);
    const title = doc.getText('title');
    for (const [i, letter] of [...'abc'].entries()) {
      vi.setSystemTime(NOW + 1000 * (i + 1));
      title.insert(i, letter);
      vi.advanceTimersByTime(200);
    }
    expect(note.dirty).toBe(dirty + 3);
    expect(note.edited).toBe(NOW + 3000);
    expect(note.acked).toBe(acked);
    expect(localChanges).toBe(3);
    expect(note.preview.title).toBe('');
    vi.advanceTimersByTime(99);
    expect(note.preview.title).toBe('');
    vi.advanceTimersByTime(1);
    expect(note.preview.title).toBe('abc');
    expect(content(docFrom(note.state))).toEqual(content(doc));
  });

  it('keep the preview at most a second behind while they keep coming', () => {
    const note = settledNote();
    const title = openNoteDoc(note).getText('title');
    const shown: string[] = [];
    // A letter every 100 ms, as someone types: the quiet time never comes.
    for (let i = 0; i < 25; i += 1) {
      title.insert(i, String.fromCharCode(97 + i));
      vi.advanceTimersByTime(100);
      shown.push(note.preview.title);
    }
    expect(shown[8]).toBe('');
    expect(shown[9]).toBe('abcdefghij');
    expect(shown[19]).toBe('abcdefghijklmnopqrst');
    expect(shown[24]).toBe('abcdefghijklmnopqrst');
    vi.advanceTimersByTime(200);
    expect(note.preview.title).toBe('abcdefghijklmnopqrstuvwxy');
  });

  it('are stored with their preview a moment after the last key, as a kill then finds them', async () => {
    const note = settledNote();
    const title = openNoteDoc(note).getText('title');
    for (const [i, letter] of [...'Plan'].entries()) {
      title.insert(i, letter);
      vi.advanceTimersByTime(100);
    }
    // 0.4 s after the last key, without a flush: what the store holds is all a restart finds.
    vi.advanceTimersByTime(300);
    for (let turn = 0; turn < 20; turn += 1) await new Promise((done) => setImmediate(done));
    noteMap.clear();
    await loadAll();
    const stored = noteMap.get(note.id)!;
    expect(docFrom(stored.state).getText('title').toString()).toBe('Plan');
    expect(stored.preview.title).toBe('Plan');
  });

  it('reach the store with the save, and flushSaves writes the latest state', async () => {
    const note = settledNote();
    const doc = openNoteDoc(note);
    doc.getText('title').insert(0, 'first');
    vi.advanceTimersByTime(250);
    await flushSaves();
    doc.getText('title').insert(5, ' second');
    await flushSaves();
    expect(outstandingUpdates(note)).toBe(0);
    const live = content(doc);
    // Copies made by other readers see the folded state too.
    doc.getText('title').insert(0, '> ');
    expect(content(docFrom({ ...note }.state))).toEqual(content(doc));
    expect(content(docFrom(structuredClone(note).state))).toEqual(content(doc));
    await flushSaves();
    const saved = content(doc);
    // What the store holds is what the editor shows, even before the document closes.
    noteMap.clear();
    await loadAll();
    const stored = noteMap.get(note.id)!;
    expect(live).not.toEqual(saved);
    expect(content(docFrom(stored.state))).toEqual(saved);
    expect(stored.dirty).toBe(4);
  });

  it('are kept when the document is destroyed at any moment', () => {
    const note = settledNote();
    const doc = openNoteDoc(note);
    doc.getText('title').insert(0, 'unsaved');
    doc.destroy();
    expect(docFrom(note.state).getText('title').toString()).toBe('unsaved');
  });

  it('do nothing once the note has been deleted', () => {
    const note = settledNote();
    const doc = openNoteDoc(note);
    noteMap.delete(note.id);
    const state = note.state;
    doc.getText('title').insert(0, 'gone');
    vi.runAllTimers();
    releaseNoteDoc(note.id);
    vi.runAllTimers();
    expect(note.dirty).toBe(1);
    expect(note.state).toBe(state);
    expect(localChanges).toBe(0);
    expect(notices).toEqual([]);
  });
});

describe('changeNote', () => {
  const listNote = (): NoteRecord =>
    settledNote((doc) =>
      doc.getArray('items').push([checklistItem('milk'), checklistItem('eggs')]),
    );

  const tickFirst = (doc: Y.Doc): void => {
    (doc.getArray('items').get(0) as Y.Map<unknown>).set('checked', true);
  };

  it('on a closed note folds the change in at once, with a new preview', () => {
    const note = listNote();
    vi.setSystemTime(NOW + 60_000);
    changeNote(note, tickFirst);
    expect(note.dirty).toBe(2);
    expect(note.edited).toBe(NOW + 60_000);
    expect(note.preview.items[0]).toEqual({ text: 'milk', checked: true, indent: 0 });
    expect(localChanges).toBe(1);
    const stored = docFrom(note.state).getArray('items').get(0) as Y.Map<unknown>;
    expect(stored.get('checked')).toBe(true);
    vi.advanceTimersByTime(0);
    expect(notices).toEqual([{ note: note.id }]);
  });

  it('on an open note shows in its document at once and follows the editor’s path', () => {
    const note = listNote();
    const doc = openNoteDoc(note);
    changeNote(note, tickFirst);
    expect((doc.getArray('items').get(0) as Y.Map<unknown>).get('checked')).toBe(true);
    expect(note.dirty).toBe(2);
    expect(localChanges).toBe(1);
    expect(note.preview.items[0]?.checked).toBe(false);
    vi.advanceTimersByTime(300);
    expect(note.preview.items[0]?.checked).toBe(true);
  });

  it.each([
    ['closed', false],
    ['open', true],
  ])('that alters nothing leaves a %s note untouched', (_case, open) => {
    const note = listNote();
    if (open) openNoteDoc(note);
    const before = { state: note.state, edited: note.edited, preview: note.preview };
    vi.setSystemTime(NOW + 60_000);
    changeNote(note, (doc) => doc.getText('title').insert(0, ''));
    vi.runAllTimers();
    expect(note.dirty).toBe(1);
    expect({ state: note.state, edited: note.edited, preview: note.preview }).toEqual(before);
    expect(localChanges).toBe(0);
    expect(notices).toEqual([]);
  });
});

describe('applyRemoteUpdates', () => {
  it('with no updates changes nothing, not even edited', () => {
    const note = settledNote();
    const before = structuredClone(note);
    vi.setSystemTime(NOW + 60_000);
    applyRemoteUpdates(note, [], true);
    expect(note).toEqual(before);
  });

  it('on an open note: shown at once, not counted as local work, preview after 50 ms', () => {
    const note = settledNote();
    const doc = openNoteDoc(note);
    const update = editElsewhere(note, (other) => other.getText('title').insert(0, 'From afar'));
    vi.setSystemTime(NOW + 60_000);
    applyRemoteUpdates(note, [update], false);
    expect(doc.getText('title').toString()).toBe('From afar');
    expect(note.dirty).toBe(1);
    expect(localChanges).toBe(0);
    expect(note.edited).toBe(NOW + 60_000);
    expect(docFrom(note.state).getText('title').toString()).toBe('From afar');
    vi.advanceTimersByTime(49);
    expect(note.preview.title).toBe('');
    vi.advanceTimersByTime(1);
    expect(note.preview.title).toBe('From afar');
  });

  it.each([
    ['a partial update', false],
    ['a full copy', true],
  ])('keeps every unacknowledged local change against %s', (_case, full) => {
    const note = settledNote();
    const service = new Y.Doc();
    Y.applyUpdate(service, note.state);
    const doc = openNoteDoc(note);
    doc.getText('title').insert(0, 'mine');
    service.getXmlFragment('body').insert(0, [new Y.XmlText('theirs')]);
    const update = full
      ? Y.encodeStateAsUpdate(service)
      : Y.encodeStateAsUpdate(service, Y.encodeStateVector(docFrom(note.state)));
    note.dirty = full ? 0 : note.dirty;
    applyRemoteUpdates(note, [update], full);
    const merged = docFrom(note.state);
    expect(merged.getText('title').toString()).toBe('mine');
    expect(merged.getXmlFragment('body').toString()).toBe('theirs');
    expect(content(merged)).toEqual(content(doc));
    // Only what the service sent counts as acknowledged.
    expect(readStateVector(note.acked)).toEqual(Y.decodeStateVector(Y.encodeStateVector(service)));
  });

  it.each([
    ['closed', false],
    ['open', true],
  ])('on a %s note moves edited only for what the note did not hold yet', (_case, opened) => {
    const note = settledNote((doc) => doc.getText('title').insert(0, 'Imported'));
    note.edited = NOW - 86_400_000;
    if (opened) openNoteDoc(note);
    vi.setSystemTime(NOW + 60_000);
    // The service hands back what this device sent: the whole state, and as a full copy.
    applyRemoteUpdates(note, [note.state], false);
    applyRemoteUpdates(note, [note.state], true);
    expect(note.edited).toBe(NOW - 86_400_000);
    expect(docFrom(note.state).getText('title').toString()).toBe('Imported');
    // A change made elsewhere that only deletes still counts.
    const deletion = editElsewhere(note, (other) => other.getText('title').delete(0, 2));
    vi.setSystemTime(NOW + 120_000);
    applyRemoteUpdates(note, [deletion], false);
    expect(note.edited).toBe(NOW + 120_000);
    expect(docFrom(note.state).getText('title').toString()).toBe('ported');
  });

  it('on a closed note recomputes the preview at once', () => {
    const note = settledNote();
    const updates = [editElsewhere(note, (other) => other.getText('title').insert(0, 'one'))];
    applyRemoteUpdates(note, updates, false);
    expect(note.preview.title).toBe('one');
    expect(localChanges).toBe(0);
  });

  it('after the sync engine reset the note, makes its state the service’s copy', () => {
    const note = settledNote((doc) => doc.getText('title').insert(0, 'local only'));
    const service = new Y.Doc();
    service.getText('title').insert(0, 'service copy');
    note.state = emptyState();
    note.acked = emptyStateVector();
    note.dirty = 0;
    vi.setSystemTime(NOW + 60_000);
    applyRemoteUpdates(note, [Y.encodeStateAsUpdate(service)], true);
    expect(docFrom(note.state).getText('title').toString()).toBe('service copy');
    expect(note.preview.title).toBe('service copy');
    expect(note.edited).toBe(NOW + 60_000);
    expect(readStateVector(note.acked)).toEqual(Y.decodeStateVector(Y.encodeStateVector(service)));
  });
});

describe('local state folding', () => {
  it('replaces the state whole when it is assigned while updates are outstanding', () => {
    const note = settledNote();
    const doc = openNoteDoc(note);
    doc.getText('title').insert(0, 'typed');
    expect(outstandingUpdates(note)).toBe(1);
    note.state = emptyState();
    expect([...note.state]).toEqual([0, 0]);
    expect(outstandingUpdates(note)).toBe(0);
  });

  it('turns state back into a plain field when the document closes', () => {
    const note = settledNote();
    const doc = openNoteDoc(note);
    doc.getText('title').insert(0, 'typed');
    expect(Object.getOwnPropertyDescriptor(note, 'state')?.get).toBeDefined();
    releaseNoteDoc(note.id);
    const descriptor = Object.getOwnPropertyDescriptor(note, 'state');
    expect(descriptor?.get).toBeUndefined();
    expect(descriptor?.enumerable).toBe(true);
    expect(docFrom(note.state).getText('title').toString()).toBe('typed');
    expect(Object.keys(note)).toContain('state');
  });

  it('gives every reader every change: a document folded update by update equals itself (property)', () => {
    withSeed((random) => {
      for (let round = 0; round < 20; round++) {
        const note = settledNote();
        const device = new Y.Doc();
        Y.applyUpdate(device, note.state);
        const doc = openNoteDoc(note);
        const title = doc.getText('title');
        const body = doc.getXmlFragment('body');
        const items = doc.getArray<Y.Map<unknown>>('items');
        const steps = 50 + random.int(400);
        for (let step = 0; step < steps; step++) {
          const roll = random.int(100);
          if (roll < 40) {
            title.insert(random.int(title.length + 1), random.pick(['a', 'bc', 'def ', 'é']));
          } else if (roll < 50 && title.length > 0) {
            const at = random.int(title.length);
            title.delete(at, 1 + random.int(Math.min(3, title.length - at)));
          } else if (roll < 60) {
            doc.transact(() => {
              const paragraph = new Y.XmlElement('paragraph');
              paragraph.insert(0, [new Y.XmlText(`p${step}`)]);
              body.insert(random.int(body.length + 1), [paragraph]);
            });
          } else if (roll < 65 && body.length > 0) {
            body.delete(random.int(body.length), 1);
          } else if (roll < 75) {
            items.push([checklistItem(`item ${step}`)]);
          } else if (roll < 82 && items.length > 0) {
            items.get(random.int(items.length)).set('checked', random.next() < 0.5);
          } else if (roll < 87) {
            // Another device's edit arriving through sync.
            const before = Y.encodeStateVector(device);
            device.getText('title').insert(0, 'R');
            applyRemoteUpdates(note, [Y.encodeStateAsUpdate(device, before)], false);
          } else if (roll < 92) {
            // A reader at a random moment: save, flush, push.
            expect(content(docFrom(note.state))).toEqual(content(doc));
          } else if (roll < 95) {
            vi.advanceTimersByTime(random.int(400));
          } else {
            Y.applyUpdate(device, note.state);
          }
        }
        const live = content(doc);
        const vectorOfLive = Y.encodeStateVector(doc);
        expect(content(docFrom(note.state))).toEqual(live);
        // Destroyed without a release: nothing of the local work is lost.
        doc.destroy();
        const reloaded = docFrom(note.state);
        expect(content(reloaded)).toEqual(live);
        expect([...Y.encodeStateVector(reloaded)]).toEqual([...vectorOfLive]);
        releaseNoteDoc(note.id);
      }
    });
  });
});
