import { changesNoticed } from '../model/changes';
import { currentUser } from '../model/user';
import type { NoteRecord } from '../model/records';
import { noteMap, notebookMap } from '../store/workingSet';

/**
 * What the list's notes were drawn from, taken cheaply enough to compare on every redraw: the
 * records of both maps in their order, and per record the values that the model replaces whole
 * on every change (fields, preview, members) or that are plain values (edited time, role,
 * owner). While all of them are the very same, the query answers the same notes and every card
 * is the same, so a redraw can skip both. Records changed in place are caught too, since a
 * change puts a new value into the record rather than altering the old one.
 */
const PER_NOTEBOOK = 4;

/**
 * The notes' values side by side, one array per value: compared on every keystroke over every
 * note, and the desktop program's script engine walks such arrays more than twice as fast as
 * one array that mixes them all.
 */
let notes: NoteRecord[] = [];
let fields: unknown[] = [];
let ownFields: unknown[] = [];
let previews: unknown[] = [];
let people: unknown[] = [];
let roles: unknown[] = [];
let owners: unknown[] = [];
let edited = new Float64Array(0);
let notebooks: unknown[] = [];
let user = '';
let taken = false;
/** `changesNoticed` when the values were last seen to be these. */
let noticedThen = -1;

/** Whether the maps hold exactly what they held when `takeListInputs` last ran. */
export function listInputsUnchanged(): boolean {
  if (!taken) return false;
  if (noteMap.size !== notes.length) return false;
  if (notebookMap.size * PER_NOTEBOOK !== notebooks.length) return false;
  if (user !== currentUser.sub) return false;
  // No change noticed since: the records are the ones compared last, and the walk over every
  // note, the one cost of an unchanged redraw that grows with the notes, is skipped.
  if (changesNoticed() === noticedThen) return true;
  let at = 0;
  for (const note of noteMap.values()) {
    const time = edited[at]!;
    if (
      notes[at] !== note ||
      fields[at] !== note.f ||
      ownFields[at] !== note.u ||
      previews[at] !== note.preview ||
      // An unreadable (NaN) time that stayed so is unchanged too.
      (time !== note.edited && !(Number.isNaN(time) && Number.isNaN(note.edited))) ||
      people[at] !== note.people ||
      roles[at] !== note.role ||
      owners[at] !== note.owner
    )
      return false;
    at += 1;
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
  noticedThen = changesNoticed();
  return true;
}

/** Remembers what the maps hold now. */
export function takeListInputs(): void {
  // One pass over the notes: during a pull this runs on every keystroke, over every note.
  const count = noteMap.size;
  notes = new Array<NoteRecord>(count);
  fields = new Array<unknown>(count);
  ownFields = new Array<unknown>(count);
  previews = new Array<unknown>(count);
  people = new Array<unknown>(count);
  roles = new Array<unknown>(count);
  owners = new Array<unknown>(count);
  edited = new Float64Array(count);
  let at = 0;
  for (const note of noteMap.values()) {
    notes[at] = note;
    fields[at] = note.f;
    ownFields[at] = note.u;
    previews[at] = note.preview;
    people[at] = note.people;
    roles[at] = note.role;
    owners[at] = note.owner;
    edited[at] = note.edited;
    at += 1;
  }
  notebooks = [];
  for (const notebook of notebookMap.values())
    notebooks.push(notebook, notebook.f, notebook.role, notebook.people);
  user = currentUser.sub;
  taken = true;
  noticedThen = changesNoticed();
}

/** Forgets what was taken, so the next comparison fails. */
export function forgetListInputs(): void {
  notes = [];
  fields = ownFields = previews = people = roles = owners = [];
  edited = new Float64Array(0);
  notebooks = [];
  user = '';
  taken = false;
  noticedThen = -1;
}
