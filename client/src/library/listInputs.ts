import { changesNoticed, notesChangedSince } from '../model/changes';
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

/** Whether the note at `at` is the very record with the very values taken there. */
function sameAt(at: number, note: NoteRecord): boolean {
  const time = edited[at]!;
  return (
    notes[at] === note &&
    fields[at] === note.f &&
    ownFields[at] === note.u &&
    previews[at] === note.preview &&
    // An unreadable (NaN) time that stayed so is unchanged too.
    (time === note.edited || (Number.isNaN(time) && Number.isNaN(note.edited))) &&
    people[at] === note.people &&
    roles[at] === note.role &&
    owners[at] === note.owner
  );
}

function takeAt(at: number, note: NoteRecord): void {
  notes[at] = note;
  fields[at] = note.f;
  ownFields[at] = note.u;
  previews[at] = note.preview;
  people[at] = note.people;
  roles[at] = note.role;
  owners[at] = note.owner;
  edited[at] = note.edited;
}

/**
 * Where the notes the model's notices named since the values were taken stand among them, when
 * those notices named notes only: for maps that hold as many records as then, for the same
 * user, only those notes can differ. Null when any other may have changed.
 */
function changedPlaces(): number[] | null {
  const changed = notesChangedSince(noticedThen);
  if (!changed) return null;
  const places: number[] = [];
  for (const id of changed) {
    const note = noteMap.get(id);
    // A record new here or in another's place: the maps' order has changed.
    const at = note ? notes.indexOf(note) : -1;
    if (at < 0) return null;
    places.push(at);
  }
  return places;
}

/** Whether the maps hold exactly what they held when `takeListInputs` last ran. */
export function listInputsUnchanged(): boolean {
  if (!taken) return false;
  if (noteMap.size !== notes.length) return false;
  if (notebookMap.size * PER_NOTEBOOK !== notebooks.length) return false;
  if (user !== currentUser.sub) return false;
  // No change noticed since: the records are the ones compared last, and the walk over every
  // note, the one cost of an unchanged redraw that grows with the notes, is skipped.
  if (changesNoticed() === noticedThen) return true;
  // A few notes named since, over maps of the sizes checked above: theirs are the only values
  // that can differ (a note being typed into is named with its preview, the edited time before
  // it; see the model's notices).
  const places = changedPlaces();
  if (places) {
    if (places.every((at) => sameAt(at, notes[at]!))) {
      noticedThen = changesNoticed();
      return true;
    }
    placesFound = { noticed: changesNoticed(), places };
    return false;
  }
  let at = 0;
  for (const note of noteMap.values()) {
    if (!sameAt(at, note)) return false;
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

/**
 * Where the last comparison found the notes that the notices named to differ, and no other
 * could: the next taking takes theirs alone while no notice came since.
 */
let placesFound: { noticed: number; places: number[] } | null = null;

/**
 * Remembers what the maps hold now: after a comparison that found only the notes the notices
 * named to differ, their values, else those of every note.
 */
export function takeListInputs(): void {
  const found = placesFound;
  placesFound = null;
  if (found && found.noticed === changesNoticed()) {
    for (const at of found.places) takeAt(at, notes[at]!);
    noticedThen = found.noticed;
    return;
  }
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
  for (const note of noteMap.values()) takeAt(at++, note);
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
  placesFound = null;
}
