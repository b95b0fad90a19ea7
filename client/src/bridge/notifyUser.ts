import { notificationId } from './notificationId';
import { byPlatform, type Road } from './roads';
import { localNotificationsPlugin } from './phonePlugins';
import { invokeShell } from './shellCommands';

const WEB_ICON = '/img/icon-192.png';

async function serviceWorkerRegistration(): Promise<ServiceWorkerRegistration | undefined> {
  try {
    return (await navigator.serviceWorker?.getRegistration()) ?? undefined;
  } catch {
    return undefined;
  }
}

const roads: Road<[title: string, body: string, tag: string, noteId: string], void> = {
  async desktop(title, body) {
    // The shell's notification cannot carry the tag or note, so a click cannot open the note.
    await invokeShell('notify', { title, body }).catch(() => undefined);
  },
  async phone(title, body, tag, noteId) {
    try {
      const notifications = await localNotificationsPlugin();
      await notifications.schedule({
        notifications: [{ id: notificationId(tag), title, body, extra: { note: noteId } }],
      });
    } catch {
      // A reminder that cannot be shown on the phone is not worth an error in the page.
    }
  },
  async web(title, body, tag, noteId) {
    // Asking for permission belongs to the reminders settings, never to a reminder firing.
    if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
    const registration = await serviceWorkerRegistration();
    if (registration) {
      await registration.showNotification(title, {
        body,
        tag,
        icon: WEB_ICON,
        data: { note: noteId },
      });
    } else {
      new Notification(title, { body, tag });
    }
  },
};

/** Shows a notification the platform's way; completes once it has been handed over. */
export function notifyUser(
  title: string,
  body: string,
  tag: string,
  noteId: string,
): Promise<void> {
  return byPlatform(roads)(title, body, tag, noteId);
}
