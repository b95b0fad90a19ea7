import { actionSeams } from './seams';

/** Set once notifications have been asked for; not stored, so each page load asks once. */
let asked = false;

/** Asks for notifications the first time a reminder is set in this page load. */
export function requestNotificationsOnce(): void {
  const enable = actionSeams.enableNotifications;
  if (asked || !enable) return;
  asked = true;
  // The answer changes nothing here: reminders are kept whether or not they can be shown.
  enable(false).catch(() => undefined);
}
