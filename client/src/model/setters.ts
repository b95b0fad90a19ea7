import { putNotebook } from '../store/notesStore';
import { notifyChange } from './changes';
import { announceLocalChange } from './localChange';
import type { FieldRegister, NoteRecord, NotebookRecord } from './records';
import { fieldValue, jsonText, nextStamp, withRegister } from './registers';
import { saveNote } from './saving';

function registerOf(map: NoteRecord['f'], name: string): FieldRegister | undefined {
  return Object.hasOwn(map, name) ? map[name] : undefined;
}

/** Sets a shared note field; moves the note up lists ordered by edited. Equal values do nothing. */
export function setNoteField(note: NoteRecord, name: string, value: unknown): void {
  const register = newRegister(note.f, name, value);
  if (!register) return;
  note.f = withRegister(note.f, name, register);
  note.pf = withRegister(note.pf, name, register);
  note.edited = Date.now();
  afterNoteChange(note);
}

/** Sets a per-user note field; edited stays. Equal values do nothing. */
export function setUserField(note: NoteRecord, name: string, value: unknown): void {
  const register = newRegister(note.u, name, value);
  if (!register) return;
  note.u = withRegister(note.u, name, register);
  note.pu = withRegister(note.pu, name, register);
  afterNoteChange(note);
}

/**
 * Sets a notebook field and writes the notebook at once. Setting the current value again still
 * makes a new pending register.
 */
export function setNotebookField(notebook: NotebookRecord, name: string, value: unknown): void {
  const register = { v: value, t: nextStamp(registerOf(notebook.f, name)) };
  notebook.f = withRegister(notebook.f, name, register);
  notebook.pf = withRegister(notebook.pf, name, register);
  // A failed write leaves the notebook pending in memory; the sync engine still pushes it.
  putNotebook(notebook).catch(() => undefined);
  notifyChange({ notebook: notebook.id });
  announceLocalChange();
}

/** The register that replaces the field's, or nothing when the value would not change. */
function newRegister(
  map: NoteRecord['f'],
  name: string,
  value: unknown,
): FieldRegister | undefined {
  if (jsonText(fieldValue(map, name)) === jsonText(value)) return undefined;
  return { v: value, t: nextStamp(registerOf(map, name)) };
}

function afterNoteChange(note: NoteRecord): void {
  saveNote(note);
  notifyChange({ note: note.id });
  announceLocalChange();
}
