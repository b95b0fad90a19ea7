/**
 * Stand-ins for the parts that are installed later: enough for the frame to route, draw and
 * sign out, and nothing that pretends to be the real view.
 */
import { displayTitle } from '../../model/display';
import { queryNotes } from '../../model/query';
import { clear, el } from '../../ui/el';
import type {
  EditorPart,
  LibraryPart,
  LivePart,
  RemindersPart,
  SettingsModule,
  SyncPart,
} from './parts';
import { currentView, searchText, frameElements } from '../state/frameState';
import { titleOf } from '../views/viewTitle';

export const placeholderLibrary: LibraryPart = {
  // The sidebar is always installed by the entry module; until then there is nothing to draw.
  drawSidebar() {},
  drawList() {
    const elements = frameElements();
    if (!elements) return;
    const view = currentView();
    elements.title.textContent = titleOf(view);
    const notes = queryNotes(view, searchText());
    clear(
      elements.main,
      el('div', { class: 'main-head' }, elements.title),
      el(
        'ul',
        { class: 'cards rows' },
        notes.map((note) => el('li', { class: 'card', 'data-id': note.id }, displayTitle(note))),
      ),
    );
  },
  async loadInvites() {},
};

export const placeholderEditor: EditorPart = {
  // Nothing to edit in yet: the panel "closes" at once, which returns to the list's address.
  openEditor(_id, options) {
    setTimeout(() => options.onClosed?.(), 0);
  },
  openEditorId: () => undefined,
};

export const placeholderLive: LivePart = {
  applyRemoteAwareness() {},
};

// The Settings dialog is always installed by the entry module; until then it opens nothing.
export async function placeholderSettings(): Promise<SettingsModule> {
  return { openSettings() {} };
}

export const placeholderSync: SyncPart = {
  async startSync() {},
  async runSync() {},
  onSyncStatus(listener) {
    listener('synced', '');
    return () => undefined;
  },
  setSyncHandlers() {},
};

export const placeholderReminders: RemindersPart = {
  startReminders() {},
  fromServer() {},
};
