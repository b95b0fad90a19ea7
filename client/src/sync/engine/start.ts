/** Starting the sync engine: its triggers, the live channel and the first run. */
import { setOnline } from '../../account/online';
import { onLocalChange } from '../../model/localChange';
import { loadCursor } from '../cursor';
import { connectLive, disconnectLive } from '../liveChannel';
import { releaseCarriedHold } from '../pull';
import { cancelScheduledSync, runSync, scheduleSync } from './run';
import { setSyncStatus } from './status';

/** Quiet time after a local change before it is sent. */
export const LOCAL_CHANGE_DELAY_MS = 700;
/** How often a run comes without any other trigger. */
export const PERIODIC_MS = 120_000;

let periodic: ReturnType<typeof setInterval> | undefined;
let stopTriggers: (() => void) | undefined;

function onOnline(): void {
  setOnline(true);
  scheduleSync(0);
  connectLive();
}

function onOffline(): void {
  setOnline(false);
  setSyncStatus('offline');
}

function onVisibility(): void {
  if (document.visibilityState !== 'visible') return;
  scheduleSync(0);
  connectLive();
}

function installTriggers(): () => void {
  onLocalChange(() => scheduleSync(LOCAL_CHANGE_DELAY_MS));
  const page = typeof window === 'undefined' ? undefined : window;
  page?.addEventListener('online', onOnline);
  page?.addEventListener('offline', onOffline);
  if (typeof document !== 'undefined') document.addEventListener('visibilitychange', onVisibility);
  return () => {
    onLocalChange(() => undefined);
    page?.removeEventListener('online', onOnline);
    page?.removeEventListener('offline', onOffline);
    if (typeof document !== 'undefined') {
      document.removeEventListener('visibilitychange', onVisibility);
    }
  };
}

/**
 * Installs the triggers, opens the live channel and runs once; completes after that first
 * run. From then on a run comes every two minutes as well. Needs the store open.
 */
export async function startSync(): Promise<void> {
  await loadCursor();
  stopTriggers?.();
  stopTriggers = installTriggers();
  connectLive();
  await runSync();
  clearInterval(periodic);
  periodic = setInterval(() => scheduleSync(0), PERIODIC_MS);
}

/**
 * Takes the triggers, timers and live channel down again. The product never stops the engine
 * (sign-out ends the page); tests and harnesses that restart a client in one page do.
 */
export function stopSync(): void {
  stopTriggers?.();
  stopTriggers = undefined;
  clearInterval(periodic);
  periodic = undefined;
  cancelScheduledSync();
  releaseCarriedHold();
  disconnectLive();
}
