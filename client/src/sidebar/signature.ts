import type { ViewSpec } from '../model/query';
import type { NoteRecord, NotebookRecord } from '../model/records';
import { fieldValue } from '../model/registers';

/**
 * Everything the sidebar shows, as one text: the view, the notebooks with what their links show
 * and accept, the tags, and per note what the counts read. A note's text is not in it, so typing
 * redraws nothing here.
 */
export function sidebarSignature(
  view: ViewSpec,
  notebooks: readonly NotebookRecord[],
  tags: readonly string[],
  notes: Iterable<NoteRecord>,
): string {
  const perNote: unknown[] = [];
  for (const note of notes) {
    const reminder = fieldValue<unknown>(note.f, 'reminder', null);
    perNote.push([
      fieldValue<unknown>(note.f, 'notebook', null),
      fieldValue(note.f, 'binned') === true,
      reminder !== null && reminder !== undefined,
    ]);
  }
  return JSON.stringify([
    view,
    notebooks.map((notebook) => [
      notebook.id,
      fieldValue<unknown>(notebook.f, 'name', ''),
      notebook.owner,
      notebook.role,
      notebook.people.length,
    ]),
    tags,
    perNote,
  ]);
}
