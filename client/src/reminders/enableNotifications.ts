import { apiRequest } from '../account';
import { isDesktop, isPhone, localNotificationsPlugin } from '../bridge';
import { toast } from '../ui/toast';

/**
 * How long to wait for a registered worker to become active. A worker that never does (its
 * install keeps failing) must not leave the caller waiting for ever.
 */
const READY_WAIT_MS = 10_000;

/** The application server key from base64url to bytes. */
export function keyBytes(base64url: string): Uint8Array<ArrayBuffer> {
  const base64 = base64url.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const text = atob(padded);
  const bytes = new Uint8Array(new ArrayBuffer(text.length));
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The page's worker registration once active; none when there is none or it never gets there. */
async function activeRegistration(): Promise<ServiceWorkerRegistration | undefined> {
  const container = navigator.serviceWorker;
  if (!container) return undefined;
  // Web builds over plain http (other than localhost) never register a worker, and `ready`
  // would then never settle; only a page with a registration waits for it.
  const registration = await container.getRegistration().catch(() => undefined);
  if (!registration) return undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const gaveUp = new Promise<undefined>((resolve) => {
    timer = setTimeout(() => resolve(undefined), READY_WAIT_MS);
  });
  try {
    return await Promise.race([container.ready, gaveUp]);
  } finally {
    clearTimeout(timer);
  }
}

/** Subscribes this browser to the notes service's Web Push, reusing a subscription it has. */
async function subscribeToPush(registration: ServiceWorkerRegistration): Promise<void> {
  const { key } = await apiRequest<{ key: string }>('GET', '/api/push/key');
  const subscription =
    (await registration.pushManager.getSubscription()) ??
    (await registration.pushManager.subscribe({
      userVisibleOnly: true,
      applicationServerKey: keyBytes(key),
    }));
  await apiRequest('POST', '/api/push/subscribe', subscription.toJSON());
}

async function enableOnWeb(say: (text: string) => void): Promise<boolean> {
  if (typeof Notification === 'undefined') {
    say("This browser can't show notifications.");
    return false;
  }
  let permission = Notification.permission;
  if (permission === 'default') permission = await Notification.requestPermission();
  if (permission !== 'granted') {
    say("Notifications are blocked for this site in your browser's settings.");
    return false;
  }
  const registration = await activeRegistration();
  // Without a worker, reminders still show as page notifications while the page is open.
  if (registration?.pushManager) await subscribeToPush(registration);
  say('Reminders will show as notifications on this device.');
  return true;
}

/**
 * Turns notifications on for this platform; completes with whether they can be shown. Toasts
 * only when asked for (Settings asks; the reminder picker does not).
 */
export async function enableNotifications(showToasts: boolean): Promise<boolean> {
  const say = (text: string): void => {
    if (showToasts) toast(text);
  };
  try {
    if (isDesktop()) {
      say("Marlix Notes shows reminders while it's running (it keeps running in the tray).");
      return true;
    }
    if (isPhone()) {
      const plugin = await localNotificationsPlugin();
      const granted = (await plugin.requestPermissions()).display === 'granted';
      if (!granted) say("Notifications are off for Marlix Notes in your phone's settings.");
      return granted;
    }
    return await enableOnWeb(say);
  } catch (error) {
    say(
      `Couldn't turn on notifications: ${error instanceof Error ? error.message : String(error)}`,
    );
    return false;
  }
}
