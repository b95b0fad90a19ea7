import { onNotesChanged } from '../../model/changes';
import { clear, el } from '../../ui/el';
import { onListKey } from '../actions/listKeys';
import { parts } from '../parts/installed';
import { applyRoute } from '../routing/applyRoute';
import { setFrameElements } from '../state/frameState';
import { showSyncStatus } from './syncButton';
import { topBar } from './topBar';

/**
 * Builds the library's frame in place of the boot splash and starts routing. Runs once per
 * page; nothing is torn down, since signing out or in reloads or leaves the page.
 */
export function startFrame(signOut: () => void, openSettings: () => void): void {
  const app = document.getElementById('app');
  if (!app) throw new Error('The page has no element "app".');

  const bar = topBar(openSettings, signOut);
  const sidebar = el('nav', { class: 'side', 'aria-label': 'Views' });
  const main = el('main', { class: 'main' });
  const title = el('h1', { class: 'view-title' });
  setFrameElements({ search: bar.search, syncButton: bar.syncButton, title, sidebar, main });
  clear(
    app,
    bar.header,
    el(
      'div',
      { class: 'body' },
      sidebar,
      el('div', {
        class: 'scrim',
        onclick: () => document.body.classList.remove('side-open'),
      }),
      main,
    ),
  );

  parts.sync.onSyncStatus((status, detail) => showSyncStatus(bar.syncButton, status, detail));
  onNotesChanged(() => {
    parts.library.drawSidebar();
    parts.library.drawList();
  });
  window.addEventListener('hashchange', applyRoute);
  document.addEventListener('keydown', onListKey);
  applyRoute();
}
