import { beforeEach, describe, expect, it } from 'vitest';
import { sketchNote } from '../library/testing/notes';
import { noteMap, notebookMap } from '../store/workingSet';
import { NOTICES_KEPT, notifyChange } from './changes';
import { deleteNoteLocally } from './deleteNote';
import type { NoteRecord } from './records';
import { setNoteField, setUserField } from './setters';
import { forgetNoteTallies, noteTallies, type NoteTallies } from './tallies';
import { setCurrentUser } from './user';

const plain = ({ tags, reminders, perNotebook }: NoteTallies) => ({
  tags: [...tags],
  reminders,
  perNotebook: Object.fromEntries([...perNotebook].sort()),
});

/** The tallies as a count of every note from scratch gives them. */
function counted() {
  forgetNoteTallies();
  return plain(noteTallies());
}

const ownUser = { sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true };
const reminder = { at: '2030-01-01T09:00:00.000Z', repeat: 'none' };
let notes: NoteRecord[];

beforeEach(() => {
  setCurrentUser(ownUser);
  noteMap.clear();
  notebookMap.clear();
  notes = [
    sketchNote({ id: 'a', f: { notebook: 'nb1' }, u: { tags: ['work', 'home'] } }),
    sketchNote({ id: 'b', f: { notebook: 'nb1', reminder } }),
    sketchNote({ id: 'c', f: { notebook: 'nb2' }, u: { tags: ['work'] } }),
    sketchNote({ id: 'd' }),
    sketchNote({ id: 'e', f: { binned: true, notebook: 'nb2' }, u: { tags: ['old'] } }),
  ];
});

describe('noteTallies', () => {
  it('counts the notes outside the bin: tags in locale order, reminders, notes per notebook', () => {
    sketchNote({ id: 'f', u: { tags: ['Apple', 'work', 'work'], archived: true } });
    expect(plain(noteTallies())).toEqual({
      tags: ['Apple', 'home', 'work'],
      reminders: 1,
      perNotebook: { nb1: 2, nb2: 1 },
    });
  });

  const note = (id: string) => noteMap.get(id)!;
  it.each<[string, () => void]>([
    ['a note binned', () => setNoteField(note('a'), 'binned', true)],
    ['a note taken out of the bin', () => setNoteField(note('e'), 'binned', false)],
    ['a note moved to another notebook', () => setNoteField(note('b'), 'notebook', 'nb2')],
    ['a note taken out of its notebook', () => setNoteField(note('c'), 'notebook', null)],
    ['a reminder set', () => setNoteField(note('d'), 'reminder', reminder)],
    ['a reminder taken off', () => setNoteField(note('b'), 'reminder', null)],
    ['a tag that only one note had taken off', () => setUserField(note('a'), 'tags', ['work'])],
    ['the last note of a tag binned', () => setNoteField(note('c'), 'binned', true)],
    ['a new tag', () => setUserField(note('d'), 'tags', ['new'])],
    [
      'a note new to this device',
      () => {
        sketchNote({ id: 'g', f: { notebook: 'nb3' }, u: { tags: ['brought'] } });
        notifyChange({ note: 'g' });
      },
    ],
    [
      'a note gone',
      () => {
        noteMap.delete('a');
        notifyChange({ note: 'a' });
      },
    ],
    [
      'several notes, one of them twice',
      () => {
        setNoteField(note('a'), 'binned', true);
        setUserField(note('d'), 'tags', ['third']);
        setNoteField(note('a'), 'binned', false);
      },
    ],
  ])('after %s, counts as a count of every note does', (_, change) => {
    const before = plain(noteTallies());
    change();
    const kept = plain(noteTallies());
    expect(kept).not.toEqual(before);
    expect(kept).toEqual(counted());
  });

  it('no longer counts a note deleted here whose stored copy could not be removed', async () => {
    noteTallies();
    // No store is open: the removal fails once the note has left the working set.
    await expect(deleteNoteLocally('a')).rejects.toThrow();
    setUserField(noteMap.get('d')!, 'tags', ['later']);
    expect(plain(noteTallies())).toEqual(counted());
    expect(noteTallies().tags).not.toContain('home');
  });

  it('counts again only the notes a notice named', () => {
    noteTallies();
    // Changed behind the model's back: a tally that walked every note would see it.
    notes[3]!.u = { ...notes[3]!.u, tags: { v: ['unseen'], t: 2 } };
    setUserField(notes[0]!, 'tags', []);
    expect(noteTallies().tags).toEqual(['work']);
  });

  it.each<[string, () => void]>([
    ['a notice of everything', () => notifyChange({ all: true })],
    ['a notice of a notebook', () => notifyChange({ notebook: 'nb1' })],
    [
      'more notices than are kept',
      () => {
        for (let i = 0; i <= NOTICES_KEPT; i++) notifyChange({ note: 'd' });
      },
    ],
    ['another account', () => setCurrentUser({ ...ownUser, sub: 'someone-else' })],
  ])('counts every note again after %s', (_, change) => {
    noteTallies();
    notes[3]!.u = { ...notes[3]!.u, tags: { v: ['unseen'], t: 2 } };
    change();
    expect(noteTallies().tags).toContain('unseen');
  });

  it('counts every note again once the notes held changed without a notice, as a start fills them', () => {
    noteTallies();
    noteMap.clear();
    sketchNote({ id: 'z', f: { notebook: 'nb9' } });
    expect(plain(noteTallies())).toEqual({ tags: [], reminders: 0, perNotebook: { nb9: 1 } });
  });
});
