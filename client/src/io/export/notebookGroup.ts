import type { NoteRecord } from '../../model/records';
import { noteNotebook } from '../../model/fields';
import { fieldValue } from '../../model/registers';
import { textValue } from '../../model/values';
import { notebookMap } from '../../store/workingSet';

/**
 * The group a note is exported under: its notebook's name, "Notes" for a note in no notebook,
 * "Notebook" for a notebook without a name or not known on this device. Notebooks that share a
 * name share a group.
 */
export function notebookGroup(note: NoteRecord): string {
  const id = noteNotebook(note);
  if (id === null) return 'Notes';
  const notebook = notebookMap.get(id);
  if (!notebook) return 'Notebook';
  const name = fieldValue<unknown>(notebook.f, 'name', undefined);
  return name === undefined || name === null ? 'Notebook' : textValue(name);
}
