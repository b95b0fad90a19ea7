import { afterEach, describe, expect, it } from 'vitest';
import { notifyChange, type ChangeNotice } from '../model/changes';
import { createNote } from '../model/create';
import type { NoteRecord } from '../model/records';
import { setNoteField, setNotebookField, setUserField } from '../model/setters';
import { noteMap, notebookMap } from '../store/workingSet';
import { applyNoteEntry } from '../sync/entries';
import { forgetListInputs, listInputsUnchanged, takeListInputs } from './listInputs';
import { sketchNote, sketchNotebook } from './testing/notes';

afterEach(() => {
  noteMap.clear();
  notebookMap.clear();
  forgetListInputs();
});

/** Three notes and a notebook, taken as drawn; answers the middle note. */
function drawnRecords(): NoteRecord {
  sketchNote();
  const note = sketchNote();
  sketchNote();
  sketchNotebook('nb', 'Home');
  takeListInputs();
  return note;
}

describe('what the list was drawn from', () => {
  it('is unchanged while nothing changed, an unreadable edited time included', () => {
    const note = drawnRecords();
    expect(listInputsUnchanged()).toBe(true);
    note.edited = NaN;
    takeListInputs();
    expect(listInputsUnchanged()).toBe(true);
    // A change noticed that altered nothing the list draws from leaves it unchanged.
    notifyChange({ note: note.id });
    expect(listInputsUnchanged()).toBe(true);
  });

  // Each change a note or notebook gets in place, by sync or by the user, must be seen once the
  // model has noticed it, as the model notices every change it makes.
  const notebookNotice = { notebook: 'nb' };
  // Notes change place in the map only as they come and go, and as the working set is made
  // afresh, which notices of everything tell.
  const allNotice = { all: true } as const;
  it.each<[string, (note: NoteRecord) => void, ChangeNotice?]>([
    ['fields', (note) => (note.f = { ...note.f })],
    ['own fields', (note) => (note.u = { ...note.u })],
    ['preview', (note) => (note.preview = { ...note.preview })],
    ['edited time', (note) => (note.edited += 1)],
    ['edited time become unreadable', (note) => (note.edited = NaN)],
    ['people', (note) => (note.people = [])],
    ['role', (note) => (note.role = 'viewer')],
    ['owner', (note) => (note.owner = 'someone')],
    ['record replaced', (note) => noteMap.set(note.id, { ...note })],
    ['order', (note) => (noteMap.delete(note.id), noteMap.set(note.id, note)), allNotice],
    ['notebook fields', () => (notebookMap.get('nb')!.f = {}), notebookNotice],
    ['notebook role', () => (notebookMap.get('nb')!.role = 'viewer'), notebookNotice],
    ['notebook people', () => (notebookMap.get('nb')!.people = []), notebookNotice],
  ])('sees a change of the %s', (_, change, notice) => {
    const note = drawnRecords();
    change(note);
    notifyChange(notice ?? { note: note.id });
    expect(listInputsUnchanged()).toBe(false);
  });

  it('takes again the values of the notes named, one change after another', () => {
    const note = drawnRecords();
    const other = [...noteMap.values()][0]!;
    for (const changed of [note, other, note]) {
      changed.preview = { ...changed.preview };
      notifyChange({ note: changed.id });
      expect(listInputsUnchanged()).toBe(false);
      takeListInputs();
      // Named again without a change: what was taken is what the note holds now.
      notifyChange({ note: changed.id });
      expect(listInputsUnchanged()).toBe(true);
    }
    // Changed without a notice, as a test may: a taking with no comparison before takes all.
    other.role = 'viewer';
    takeListInputs();
    notifyChange({ note: other.id });
    expect(listInputsUnchanged()).toBe(true);
  });

  // Notes come and go in the maps, which the list sees even before any notice.
  it.each<[string, (note: NoteRecord) => void]>([
    ['note removed', (note) => noteMap.delete(note.id)],
    ['note added', () => sketchNote()],
    ['notebook added', () => sketchNotebook('nb2', 'Work')],
  ])('sees a %s', (_, change) => {
    change(drawnRecords());
    expect(listInputsUnchanged()).toBe(false);
  });

  // Each way the model changes a record: none may pass unseen.
  it.each<[string, (note: NoteRecord) => void]>([
    ['a shared field set', (note) => setNoteField(note, 'colour', 'red')],
    ['an own field set', (note) => setUserField(note, 'pinned', true)],
    ['a notebook field set', () => setNotebookField(notebookMap.get('nb')!, 'name', 'Work')],
    ['a note made here', () => createNote()],
    [
      'an entry of the notes service taken in',
      (note) =>
        applyNoteEntry(
          {
            id: note.id,
            owner: note.owner,
            role: 'viewer',
            created: new Date(1).toISOString(),
            people: [],
            bytes: 0,
            f: {},
            u: {},
            updates: [],
          },
          false,
        ),
    ],
  ])('sees %s', (_, change) => {
    change(drawnRecords());
    expect(listInputsUnchanged()).toBe(false);
  });
});
