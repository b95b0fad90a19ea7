import type { ViewSpec } from '../../model/query';
import { NAME_LENGTH, shownText } from '../../model/bounds';
import { storedNotebookName } from '../../model/fields';
import { notebookMap } from '../../store/workingSet';
import { currentView } from '../state/frameState';

const FIXED_TITLES = {
  notes: 'Notes',
  reminders: 'Reminders',
  untagged: 'Without tags',
  shared: 'Shared notes',
  archive: 'Archive',
  bin: 'Bin',
} as const;

/**
 * The heading of a list: fixed per kind, the tag itself, or the notebook's name; a name is cut
 * as the sidebar draws it, since a peer's may hold millions of characters.
 */
export function titleOf(view: ViewSpec): string {
  switch (view.kind) {
    case 'tag':
      return shownText(view.id, NAME_LENGTH);
    case 'notebook': {
      const notebook = notebookMap.get(view.id);
      return notebook ? shownText(storedNotebookName(notebook), NAME_LENGTH) : 'Notebook';
    }
    default:
      return FIXED_TITLES[view.kind];
  }
}

/** The title of the viewed list. */
export function viewTitle(): string {
  return titleOf(currentView());
}
