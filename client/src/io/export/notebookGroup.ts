import type { NoteRecord } from '../../model/records';
import { fieldValue } from '../../model/registers';
import { notebookMap } from '../../store/workingSet';

/**
 * The group a note is exported under: its notebook's name, "Notes" for a note in no notebook,
 * "Notebook" for a notebook without a name or not known on this device. Notebooks that share a
 * name share a group.
 */
export function notebookGroup(note: NoteRecord): string {
  const id = fieldValue<unknown>(note.f, 'notebook', null);
  if (id === null || id === undefined || id === '') return 'Notes';
  const notebook = notebookMap.get(String(id));
  if (!notebook) return 'Notebook';
  const name = fieldValue<unknown>(notebook.f, 'name', undefined);
  return name === undefined || name === null ? 'Notebook' : String(name);
}
