import { currentUser } from '../model/user';
import { noteMap, notebookMap } from '../store/workingSet';

/**
 * What the list's notes were drawn from, taken cheaply enough to compare on every redraw: the
 * records of both maps in their order, and per record the values that the model replaces whole
 * on every change (fields, preview, members) or that are plain values (edited time, role,
 * owner). While all of them are the very same, the query answers the same notes and every card
 * is the same, so a redraw can skip both. Records changed in place are caught too, since a
 * change puts a new value into the record rather than altering the old one.
 */
const PER_NOTE = 8;
const PER_NOTEBOOK = 4;

let notes: unknown[] = [];
let notebooks: unknown[] = [];
let user = '';
let taken = false;

/** Whether the maps hold exactly what they held when `takeListInputs` last ran. */
export function listInputsUnchanged(): boolean {
  if (!taken) return false;
  if (noteMap.size * PER_NOTE !== notes.length) return false;
  if (notebookMap.size * PER_NOTEBOOK !== notebooks.length) return false;
  if (user !== currentUser.sub) return false;
  let at = 0;
  for (const note of noteMap.values()) {
    if (
      notes[at] !== note ||
      notes[at + 1] !== note.f ||
      notes[at + 2] !== note.u ||
      notes[at + 3] !== note.preview ||
      notes[at + 4] !== note.edited ||
      notes[at + 5] !== note.people ||
      notes[at + 6] !== note.role ||
      notes[at + 7] !== note.owner
    )
      return false;
    at += PER_NOTE;
  }
  at = 0;
  for (const notebook of notebookMap.values()) {
    if (
      notebooks[at] !== notebook ||
      notebooks[at + 1] !== notebook.f ||
      notebooks[at + 2] !== notebook.role ||
      notebooks[at + 3] !== notebook.people
    )
      return false;
    at += PER_NOTEBOOK;
  }
  return true;
}

/** Remembers what the maps hold now. */
export function takeListInputs(): void {
  notes = [];
  for (const note of noteMap.values())
    notes.push(note, note.f, note.u, note.preview, note.edited, note.people, note.role, note.owner);
  notebooks = [];
  for (const notebook of notebookMap.values())
    notebooks.push(notebook, notebook.f, notebook.role, notebook.people);
  user = currentUser.sub;
  taken = true;
}

/** Forgets what was taken, so the next comparison fails. */
export function forgetListInputs(): void {
  notes = [];
  notebooks = [];
  user = '';
  taken = false;
}
