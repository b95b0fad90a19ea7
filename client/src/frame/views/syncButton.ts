import { clear, el } from '../../ui/el';
import { icon, type IconName } from '../../ui/icons';
import { SIGNED_OUT, type SyncState } from '../../sync/engine/status';

/** What the sync button says and shows for a status. */
export function syncStatusLook(
  status: SyncState,
  detail: string,
): { text: string; icon: IconName } {
  switch (status) {
    case 'synced':
      return { text: 'Synced', icon: 'cloudOk' };
    case 'syncing':
      return { text: 'Syncing…', icon: 'sync' };
    case 'offline':
      return {
        text: "Offline: changes are kept on this device and sync when you're back online",
        icon: 'cloudOff',
      };
    case 'error':
      return {
        text:
          detail === SIGNED_OUT ? 'Signed out: sign in again to sync' : `Sync problem: ${detail}`,
        icon: 'cloudOff',
      };
  }
}

/** The top bar's sync button, before its first status. */
export function syncButton(runSync: () => void): HTMLButtonElement {
  return el('button', {
    type: 'button',
    class: 'ibtn sync',
    title: 'Sync now',
    'aria-label': 'Sync now',
    onclick: runSync,
  });
}

/**
 * Shows a status on the button. A session that has ended is also announced to the page
 * ("signed-out" on the document), every time it is reported.
 */
export function showSyncStatus(button: HTMLElement, status: SyncState, detail: string): void {
  const look = syncStatusLook(status, detail);
  button.title = look.text;
  button.setAttribute('aria-label', look.text);
  button.dataset['state'] = status;
  clear(button, icon(look.icon, 20));
  if (detail === SIGNED_OUT) document.dispatchEvent(new Event('signed-out'));
}
