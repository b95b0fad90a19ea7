import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { putNote, putNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { onNotesChanged, type ChangeNotice } from './changes';
import { createNote, createNotebook } from './create';
import { onLocalChange } from './localChange';
import type { NoteRecord } from './records';
import { scheduledSaves } from './saving';
import { setNoteField, setNotebookField, setUserField } from './setters';
import { canEdit, setCurrentUser } from './user';

vi.mock('../store/notesStore', () => ({
  putNote: vi.fn(async () => undefined),
  putNotebook: vi.fn(async () => undefined),
}));

const NOW = Date.UTC(2024, 4, 1, 12);
let notices: ChangeNotice[];
let localChanges: number;
let stopListening: () => void;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(NOW);
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
  notices = [];
  localChanges = 0;
  stopListening = onNotesChanged((change) => notices.push(change));
  onLocalChange(() => (localChanges += 1));
});

afterEach(() => {
  vi.runAllTimers();
  stopListening();
  onLocalChange(() => undefined);
  noteMap.clear();
  notebookMap.clear();
  vi.clearAllMocks();
  vi.useRealTimers();
});

/** A note made here whose creation has been saved and announced, so only later effects count. */
function settledNote(): NoteRecord {
  const note = createNote();
  vi.runAllTimers();
  vi.clearAllMocks();
  notices = [];
  localChanges = 0;
  return note;
}

describe('createNote', () => {
  it('makes a note with the defaults, all fields pending, and announces it', () => {
    const note = createNote();
    const t = NOW;
    expect(note).toMatchObject({
      owner: 'me',
      role: 'owner',
      created: NOW,
      edited: NOW,
      f: {
        kind: { v: 'note', t },
        colour: { v: 'default', t },
        notebook: { v: null, t },
        binned: { v: false, t },
      },
      u: { pinned: { v: false, t }, archived: { v: false, t }, tags: { v: [], t } },
      dirty: 1,
      people: [],
      bytes: 0,
      known: false,
    });
    expect(Object.keys(note.f)).toEqual(['kind', 'colour', 'notebook', 'binned']);
    expect(note.pf).toEqual(note.f);
    expect(note.pu).toEqual(note.u);
    expect(note.pf).not.toBe(note.f);
    expect([...note.acked]).toEqual([0]);
    expect(note.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(noteMap.get(note.id)).toBe(note);
    expect(localChanges).toBe(1);
    vi.advanceTimersByTime(0);
    expect(notices).toEqual([{ note: note.id }]);
    expect(putNote).not.toHaveBeenCalled();
    vi.advanceTimersByTime(250);
    expect(putNote).toHaveBeenCalledWith(note);
  });

  it('takes its options, a created time and the content that init writes', () => {
    const created = Date.UTC(2020, 0, 1);
    const note = createNote({
      kind: 'list',
      colour: 'sage',
      notebook: 'nb',
      binned: 1 as unknown as boolean,
      pinned: true,
      tags: ['work'],
      created,
      init: (doc) => {
        doc.getText('title').insert(0, 'Groceries');
        const item = new Y.Map<unknown>();
        item.set('text', 'milk');
        doc.getArray('items').push([item]);
      },
    });
    expect(note.created).toBe(created);
    expect(note.edited).toBe(created);
    expect(note.f['binned']).toEqual({ v: true, t: NOW });
    expect(note.f['notebook']).toEqual({ v: 'nb', t: NOW });
    expect(note.u['tags']).toEqual({ v: ['work'], t: NOW });
    expect(note.preview.title).toBe('Groceries');
    expect(note.preview.search).toBe('groceries  milk work ');
    const doc = new Y.Doc();
    Y.applyUpdate(doc, note.state);
    expect(doc.getText('title').toString()).toBe('Groceries');
  });
});

describe('createNotebook', () => {
  it('writes the notebook at once with name, empty stack, sort 0, not deleted', () => {
    const notebook = createNotebook('Work');
    const t = NOW;
    expect(notebook).toMatchObject({
      owner: 'me',
      role: 'owner',
      f: {
        name: { v: 'Work', t },
        stack: { v: '', t },
        sort: { v: 0, t },
        deleted: { v: false, t },
      },
      people: [],
      known: false,
    });
    expect(notebook.pf).toEqual(notebook.f);
    expect(notebookMap.get(notebook.id)).toBe(notebook);
    expect(putNotebook).toHaveBeenCalledWith(notebook);
    expect(localChanges).toBe(1);
    vi.advanceTimersByTime(0);
    expect(notices).toEqual([{ notebook: notebook.id }]);
  });

  it('ignores a failed write: the notebook stays in memory and pending', async () => {
    vi.mocked(putNotebook).mockRejectedValueOnce(new Error('quota'));
    const notebook = createNotebook('Work');
    await Promise.resolve();
    expect(notebookMap.get(notebook.id)).toBe(notebook);
    expect(notebook.pf['name']).toBeDefined();
  });
});

describe('note setters', () => {
  it.each([
    ['a shared field', setNoteField, 'colour', 'default', 'f', 'pf'],
    ['a per-user field', setUserField, 'pinned', false, 'u', 'pu'],
    ['a list field', setUserField, 'tags', [], 'u', 'pu'],
  ] as const)(
    'setting %s to its current value does nothing at all',
    (_case, set, name, value, map, pending) => {
      const note = settledNote();
      const before = { map: note[map], pending: note[pending], edited: note.edited };
      note.pf = {};
      note.pu = {};
      const emptied = note[pending];
      vi.setSystemTime(NOW + 1000);
      set(note, name, value);
      vi.runAllTimers();
      expect(note[map]).toBe(before.map);
      expect(note[pending]).toBe(emptied);
      expect(note.edited).toBe(before.edited);
      expect(putNote).not.toHaveBeenCalled();
      expect(notices).toEqual([]);
      expect(localChanges).toBe(0);
    },
  );

  it('a shared field: new maps, pending, edited now, saved later, announced, sync asked', () => {
    const note = settledNote();
    const { f, pf } = note;
    vi.setSystemTime(NOW + 5000);
    setNoteField(note, 'colour', 'sage');
    expect(note.f).not.toBe(f);
    expect(note.pf).not.toBe(pf);
    expect(f['colour']).toEqual({ v: 'default', t: NOW });
    expect(note.f['colour']).toEqual({ v: 'sage', t: NOW + 5000 });
    expect(note.pf['colour']).toBe(note.f['colour']);
    expect(note.edited).toBe(NOW + 5000);
    expect(localChanges).toBe(1);
    vi.advanceTimersByTime(249);
    expect(putNote).not.toHaveBeenCalled();
    expect(notices).toEqual([{ note: note.id }]);
    vi.advanceTimersByTime(1);
    expect(putNote).toHaveBeenCalledTimes(1);
  });

  it('a per-user field leaves edited as it was', () => {
    const note = settledNote();
    vi.setSystemTime(NOW + 5000);
    setUserField(note, 'archived', true);
    expect(note.u['archived']).toEqual({ v: true, t: NOW + 5000 });
    expect(note.pu['archived']).toBe(note.u['archived']);
    expect(note.edited).toBe(NOW);
    expect(localChanges).toBe(1);
  });

  it('two sets in one millisecond get stamps t and t + 1; a stamp from the future is beaten by 1', () => {
    const note = settledNote();
    vi.setSystemTime(NOW + 10);
    setNoteField(note, 'colour', 'sage');
    expect(note.f['colour']!.t).toBe(NOW + 10);
    setNoteField(note, 'colour', 'rose');
    expect(note.pf['colour']).toEqual({ v: 'rose', t: NOW + 11 });
    note.u = { ...note.u, pinned: { v: false, t: NOW + 86_400_000 } };
    setUserField(note, 'pinned', true);
    expect(note.u['pinned']!.t).toBe(NOW + 86_400_001);
  });

  it('a field that was never set is set, even to null', () => {
    const note = settledNote();
    setNoteField(note, 'reminder', null);
    expect(note.f['reminder']).toEqual({ v: null, t: Date.now() });
  });

  it('saves a note once for many changes within its quiet time', () => {
    const note = settledNote();
    for (const colour of ['a', 'b', 'c']) {
      setNoteField(note, 'colour', colour);
      vi.advanceTimersByTime(200);
    }
    expect(putNote).not.toHaveBeenCalled();
    expect(scheduledSaves()).toBe(1);
    vi.advanceTimersByTime(50);
    expect(putNote).toHaveBeenCalledTimes(1);
    expect(localChanges).toBe(3);
  });
});

describe('setNotebookField', () => {
  it('setting the current name still makes a new pending register and writes at once', () => {
    const notebook = createNotebook('Work');
    vi.runAllTimers();
    vi.clearAllMocks();
    notices = [];
    localChanges = 0;
    notebook.pf = {};
    setNotebookField(notebook, 'name', 'Work');
    expect(notebook.f['name']).toEqual({ v: 'Work', t: NOW + 1 });
    expect(notebook.pf['name']).toBe(notebook.f['name']);
    expect(putNotebook).toHaveBeenCalledWith(notebook);
    expect(localChanges).toBe(1);
    vi.advanceTimersByTime(0);
    expect(notices).toEqual([{ notebook: notebook.id }]);
  });
});

describe('canEdit', () => {
  it.each([
    ['owner', true],
    ['editor', true],
    ['viewer', false],
  ] as const)('%s: %s', (role, expected) => {
    expect(canEdit({ role })).toBe(expected);
  });
});
