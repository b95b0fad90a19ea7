import { toast } from '../../ui/toast';
import { leave } from './leave';
import { drawLibraryIfEmpty, newNote } from '../actions/newNote';
import { parts } from '../parts/installed';
import { parseRoute } from './addresses';
import { setView } from '../state/frameState';

const SETTINGS_ROUTE = '#/settings';

async function openSettingsRoute(): Promise<void> {
  try {
    (await parts.settings()).openSettings();
  } catch (error) {
    // The module could not be loaded (offline with a stale build, say): say so and go back.
    toast(error instanceof Error ? error.message : String(error));
    leave(SETTINGS_ROUTE);
  }
}

/** Closes the editor panel the way a click beside it does, so its own closing rules apply. */
function closeEditorPanel(): void {
  if (parts.editor.openEditorId() === undefined) return;
  const backdrop = document.querySelector('.editor-backdrop');
  if (backdrop instanceof HTMLElement) backdrop.click();
}

/** Applies the current address: opens what it names or shows the list it names. */
export function applyRoute(): void {
  document.body.classList.remove('side-open');
  const address = location.hash;
  const route = parseRoute(address);
  switch (route.kind) {
    case 'note':
      if (parts.editor.openEditorId() !== route.id) {
        parts.editor.openEditor(route.id, { onClosed: () => leave(address) });
      }
      drawLibraryIfEmpty();
      return;
    case 'new':
      newNote(route.noteKind);
      return;
    case 'settings':
      void openSettingsRoute();
      return;
    case 'view':
      setView(route.view);
      closeEditorPanel();
      parts.library.drawSidebar();
      parts.library.drawList();
  }
}
