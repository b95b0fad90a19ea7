/**
 * `SyncStatus` values, what the sync button shows: the last run's outcome, or that one is under
 * way.
 */
export type SyncState = 'syncing' | 'synced' | 'offline' | 'error';

export type SyncStatusListener = (status: SyncState, detail: string) => void;

/** The detail of "error" when the notes service has ended the session. */
export const SIGNED_OUT = 'signed-out';

let status: SyncState = 'syncing';
let detail = '';
const listeners = new Set<SyncStatusListener>();

/** Calls the listener at once with the current status, then on every `setSyncStatus`. */
export function onSyncStatus(listener: SyncStatusListener): () => void {
  listeners.add(listener);
  listener(status, detail);
  return () => {
    listeners.delete(listener);
  };
}

/** Sets the status and tells every listener, also when nothing changed. */
export function setSyncStatus(next: SyncState, nextDetail = ''): void {
  status = next;
  detail = nextDetail;
  for (const listener of [...listeners]) listener(status, detail);
}

export function syncStatus(): { status: SyncState; detail: string } {
  return { status, detail };
}
