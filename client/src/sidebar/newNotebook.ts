import { createNotebook } from '../model/create';
import type { NotebookRecord } from '../model/records';
import { promptBox } from '../ui/boxes';

/** Asks for a name, makes the notebook and shows its view; null when no name was given. */
export async function newNotebook(): Promise<NotebookRecord | null> {
  const name = await promptBox('New notebook', '', 'Create', 'Notebook name');
  if (!name) return null;
  const notebook = createNotebook(name);
  location.hash = `#/notebook/${notebook.id}`;
  return notebook;
}
