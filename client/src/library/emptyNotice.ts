import { currentView, searchText } from '../frame/state/frameState';
import type { ViewKind } from '../model/query';
import { el } from '../ui/el';
import { icon, type IconName } from '../ui/icons';

const EMPTY: Record<ViewKind, [IconName, string]> = {
  notes: ['bulb', 'Notes you add appear here.'],
  reminders: ['bell', 'Notes with reminders appear here.'],
  notebook: ['book', 'No notes in this notebook yet.'],
  tag: ['tag', 'No notes with this tag.'],
  untagged: ['tag', 'Every note has a tag.'],
  shared: ['people', 'Notes you share, or that are shared with you, appear here.'],
  archive: ['archive', 'Archived notes appear here.'],
  bin: ['bin', 'No notes in the bin.'],
};

/** What an empty list shows: the view's icon and what would appear here, or that nothing matched. */
export function emptyNotice(kind: ViewKind, searching: boolean): HTMLElement {
  const [name, text] = EMPTY[kind];
  return el(
    'div',
    { class: 'empty' },
    icon(name, 72),
    el('p', null, searching ? 'No notes match your search.' : text),
  );
}

/** The empty state of the viewed list. */
export const emptyListNotice = (): HTMLElement =>
  emptyNotice(currentView().kind, searchText() !== '');
