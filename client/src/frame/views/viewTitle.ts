import type { ViewSpec } from '../../model/query';
import { fieldValue } from '../../model/registers';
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

/** The heading of a list: fixed per kind, the tag itself, or the notebook's name. */
export function titleOf(view: ViewSpec): string {
  switch (view.kind) {
    case 'tag':
      return view.id;
    case 'notebook': {
      const notebook = notebookMap.get(view.id);
      if (!notebook) return 'Notebook';
      const name = fieldValue<unknown>(notebook.f, 'name', '');
      return typeof name === 'string' ? name : '';
    }
    default:
      return FIXED_TITLES[view.kind];
  }
}

/** The title of the viewed list. */
export function viewTitle(): string {
  return titleOf(currentView());
}
