/** Single-flight sync runs and the one pending timer that starts them. */
import { flushSaves } from '../../model/saving';
import { browserOnline } from '../browser';
import { refetchClosedNotes } from '../entries';
import { failureStatus } from './failureStatus';
import { pull } from '../pull';
import { push } from '../push';
import { setSyncStatus } from './status';
import { upload } from '../upload';

/** Wait after a failed run before the next one. */
export const RETRY_MS = 15_000;

/**
 * Wait before the next run after one whose pull stopped at its page limit with more to come.
 * An account of tens of thousands of notes takes many runs to pull; left to the periodic run,
 * each further ten thousand notes would wait two minutes.
 */
export const CATCH_UP_MS = 0;

let running = false;
let again = false;
let timer: ReturnType<typeof setTimeout> | undefined;

/**
 * Replaces the pending timer by one that runs a sync after `delay` ms, so a stream of triggers
 * postpones the run until after the last of them.
 */
export function scheduleSync(delay: number): void {
  clearTimeout(timer);
  timer = setTimeout(() => {
    timer = undefined;
    void runSync();
  }, delay);
}

/** Cancels the pending timer, if any. */
export function cancelScheduledSync(): void {
  clearTimeout(timer);
  timer = undefined;
}

/**
 * One run: push, pull, upload, repeated while more runs were asked for meanwhile. Completes
 * when the run ends, or at once when one is already in progress (which then goes round once
 * more). A failure shows in the status and brings a retry 15 s later; a pull that stopped at
 * its page limit brings the next run at once.
 */
export async function runSync(): Promise<void> {
  if (running) {
    again = true;
    return;
  }
  running = true;
  try {
    do {
      again = false;
      if (!browserOnline()) {
        // The "online" event starts the next run; a timer would only find the browser offline.
        setSyncStatus('offline');
        break;
      }
      setSyncStatus('syncing');
      await flushSaves();
      await push();
      const more = await pull();
      await refetchClosedNotes();
      await upload();
      setSyncStatus('synced');
      if (more) scheduleSync(CATCH_UP_MS);
    } while (again);
  } catch (failure) {
    const { status, detail } = failureStatus(failure);
    setSyncStatus(status, detail);
    scheduleSync(RETRY_MS);
  } finally {
    running = false;
  }
}

/** True while a run is in progress; for harnesses that wait for quiet. */
export function isSyncRunning(): boolean {
  return running;
}
