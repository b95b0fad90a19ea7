import { storedNotebookName } from '../model/fields';
import type { NotebookRecord } from '../model/records';

/** The name to show: "Untitled notebook" stands in for an empty one. */
export function notebookName(notebook: NotebookRecord): string {
  return storedNotebookName(notebook) || 'Untitled notebook';
}
