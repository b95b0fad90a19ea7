import { isPhone, localNotificationsPlugin } from '../bridge';
import { onNotesChanged } from '../model';
import { openNote } from './openNote';
import { schedule } from './schedule';

const RERUN_MS = 500;
const HOURLY_MS = 3_600_000;

let started = false;
let rerun: ReturnType<typeof setTimeout> | undefined;

function noteIdOf(value: unknown): string | null {
  const note = (value as { note?: unknown } | null | undefined)?.note;
  return typeof note === 'string' && note !== '' ? note : null;
}

async function listenToPhoneTaps(): Promise<{ remove(): Promise<void> } | undefined> {
  try {
    const plugin = await localNotificationsPlugin();
    return await plugin.addListener('localNotificationActionPerformed', (action) => {
      const note = noteIdOf(action.notification?.extra);
      if (note) openNote(note);
    });
  } catch {
    // Without the plugin a tap opens the app at its last place, which is acceptable.
    return undefined;
  }
}

function listenToWorker(): () => void {
  // The worker of the web build asks the page to open a note when its notification is clicked.
  const container = navigator.serviceWorker;
  const onMessage = (event: MessageEvent): void => {
    const data = event.data as { t?: unknown } | null;
    const note = noteIdOf(data);
    if (data?.t === 'open' && note) openNote(note);
  };
  container?.addEventListener('message', onMessage);
  return () => container?.removeEventListener('message', onMessage);
}

/**
 * Starts the scheduler once the notes are loaded: now, after every change, and hourly. Returns
 * what stops it again (the page itself never stops it; a fresh page starts afresh).
 */
export function startReminders(): () => void {
  if (started) return () => undefined;
  started = true;
  const first = schedule();
  // Bursts of changes (a sync pull, typing) fold into one run after the last of them.
  const stopListening = onNotesChanged(() => {
    clearTimeout(rerun);
    rerun = setTimeout(() => void schedule(), RERUN_MS);
  });
  const hourly = setInterval(() => void schedule(), HOURLY_MS);
  // After the first hand-over, so the plugin is loaded once rather than twice side by side.
  const phoneTaps = isPhone() ? first.then(listenToPhoneTaps) : Promise.resolve(undefined);
  const stopWorker = listenToWorker();
  return () => {
    stopListening();
    clearInterval(hourly);
    clearTimeout(rerun);
    stopWorker();
    void phoneTaps.then((handle) => handle?.remove());
    started = false;
  };
}
