import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { noteMap } from '../store/workingSet';
import { oddFields } from '../testing/oddNotes.mjs';
import { isBinned, isPinned, noteColour, noteKind, noteReminder, noteTags } from './fields';
import { computePreview, emptyPreview } from './preview';
import { allTags, queryNotes } from './query';
import type { NoteRecord, RegisterMap } from './records';

const registers = (values: Record<string, unknown>): RegisterMap =>
  Object.fromEntries(Object.entries(values).map(([name, v]) => [name, { v, t: 1 }]));

function noteWith(id: string, f: Record<string, unknown> = {}, u: Record<string, unknown> = {}) {
  const note: NoteRecord = {
    id,
    owner: 'me',
    role: 'owner',
    created: 1,
    edited: 1,
    f: registers({ kind: 'note', colour: 'default', notebook: null, binned: false, ...f }),
    u: registers({ pinned: false, archived: false, tags: [], ...u }),
    pf: {},
    pu: {},
    state: new Uint8Array([0, 0]),
    acked: new Uint8Array([0]),
    dirty: 0,
    preview: { ...emptyPreview(), title: id, search: id },
    people: [],
    bytes: 0,
    known: true,
  };
  noteMap.set(id, note);
  return note;
}

afterEach(() => noteMap.clear());

describe('fields another client wrote', () => {
  it.each(oddFields)('reads %s of the wrong type as its default', (_, { f, u, reads }) => {
    const note = noteWith('odd', f, u);
    expect(noteKind(note)).toBe(reads.kind ?? 'note');
    expect(noteColour(note)).toBe(reads.colour ?? 'default');
    expect(noteTags(note)).toEqual(reads.tags ?? []);
    expect(noteReminder(note)?.at ?? null).toBe(reads.reminder ?? null);
    expect(['none', 'daily', 'weekly', 'monthly', 'yearly']).toContain(
      noteReminder(note)?.repeat ?? 'none',
    );
    expect(isBinned(note)).toBe(false);
    expect(isPinned(note)).toBe(false);
  });

  it.each(oddFields)('lists and searches the notes when one has %s of the wrong type', (_, odd) => {
    noteWith('plain', {}, { tags: ['home'] });
    noteWith('odd', odd.f, odd.u);
    noteWith('later');
    expect(queryNotes({ kind: 'notes' }, '').map((note) => note.id)).toEqual([
      'plain',
      'odd',
      'later',
    ]);
    expect(queryNotes({ kind: 'notes' }, 'odd').map((note) => note.id)).toEqual(['odd']);
    const reminders = queryNotes({ kind: 'reminders' }, '').map((note) => note.id);
    expect(reminders).toEqual(odd.reads.reminder === undefined ? [] : ['odd']);
    expect(allTags()).toEqual(['home', ...(odd.reads.tags ?? [])]);
    const doc = new Y.Doc();
    doc.getText('title').insert(0, 'Title');
    const words = computePreview(doc, noteMap.get('odd')).search.split(' ').filter(Boolean);
    expect(words).toEqual(['title', ...(odd.reads.tags ?? [])]);
  });

  it('keeps a reminder whose time is not a text, last in the Reminders view', () => {
    noteWith('unreadable', { reminder: { at: 5, repeat: 'weekly' } });
    noteWith('due', { reminder: { at: '2030-01-01T00:00:00.000Z', repeat: 'none' } });
    expect(queryNotes({ kind: 'reminders' }, '').map((note) => note.id)).toEqual([
      'due',
      'unreadable',
    ]);
    expect(noteReminder(noteMap.get('unreadable')!)).toEqual({ at: '', repeat: 'weekly' });
  });
});
