import type { ViewSpec } from '../model/query';
import type { NotebookRecord } from '../model/records';
import { NAME_LENGTH, shownText } from '../model/bounds';
import { storedNotebookName } from '../model/fields';

/**
 * Everything the sidebar shows, as one text: the view, the notebooks with what their links show
 * and accept, the tags, and the counts the links read. A note's text is not in it, so typing
 * redraws nothing here; the counts stand for the notes, whose other values the sidebar never
 * shows, so a drawing looks at each note once rather than writing out what each holds.
 */
export function sidebarSignature(
  view: ViewSpec,
  notebooks: readonly NotebookRecord[],
  tags: readonly string[],
  reminders: number,
  perNotebook: ReadonlyMap<string, number>,
): string {
  return JSON.stringify([
    view,
    notebooks.map((notebook) => [
      notebook.id,
      // As the link draws it: the whole of a name of millions would be written out each time.
      shownText(storedNotebookName(notebook), NAME_LENGTH),
      notebook.owner,
      notebook.role,
      notebook.people.length,
      perNotebook.get(notebook.id) ?? 0,
    ]),
    tags,
    reminders,
  ]);
}
