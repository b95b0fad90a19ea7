import { afterEach, describe, expect, it } from 'vitest';
import type { NoteRecord } from '../model/records';
import { noteMap, notebookMap } from '../store/workingSet';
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
  });

  // Each change a note or notebook gets in place, by sync or by the user, must be seen.
  it.each<[string, (note: NoteRecord) => void]>([
    ['fields', (note) => (note.f = { ...note.f })],
    ['own fields', (note) => (note.u = { ...note.u })],
    ['preview', (note) => (note.preview = { ...note.preview })],
    ['edited time', (note) => (note.edited += 1)],
    ['edited time become unreadable', (note) => (note.edited = NaN)],
    ['people', (note) => (note.people = [])],
    ['role', (note) => (note.role = 'viewer')],
    ['owner', (note) => (note.owner = 'someone')],
    ['record replaced', (note) => noteMap.set(note.id, { ...note })],
    ['note removed', (note) => noteMap.delete(note.id)],
    ['note added', () => sketchNote()],
    ['order', (note) => (noteMap.delete(note.id), noteMap.set(note.id, note))],
    ['notebook fields', () => (notebookMap.get('nb')!.f = {})],
    ['notebook role', () => (notebookMap.get('nb')!.role = 'viewer')],
    ['notebook people', () => (notebookMap.get('nb')!.people = [])],
    ['notebook added', () => sketchNotebook('nb2', 'Work')],
  ])('sees a change of the %s', (_, change) => {
    change(drawnRecords());
    expect(listInputsUnchanged()).toBe(false);
  });
});
