import type { NotebookRecord } from '../model/records';
import { fieldValue } from '../model/registers';

/** The notebook's name as stored, the empty text when it has none. */
export function storedName(notebook: NotebookRecord): string {
  const name = fieldValue<unknown>(notebook.f, 'name', '');
  return typeof name === 'string' ? name : '';
}

/** The name to show: "Untitled notebook" stands in for an empty one. */
export function notebookName(notebook: NotebookRecord): string {
  return storedName(notebook) || 'Untitled notebook';
}
