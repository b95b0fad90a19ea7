import { notifyUser } from '../bridge';
import { toast } from '../ui/toast';
import { hasFired, markFired } from './firedMap';
import { openNote } from './openNote';
import { REMINDER_BODY, reminderKey } from './reminderValue';

const TOAST_MS = 15_000;

/**
 * Shows one occurrence of a reminder, once: a system notification and a toast with "Open".
 * Whichever of the page timer and the live message comes first fires; the other finds it fired.
 */
export function fireReminder(noteId: string, at: string, title: string): void {
  if (hasFired(noteId, at)) return;
  const key = reminderKey(noteId, at);
  markFired(key);
  notifyUser(title || 'Reminder', REMINDER_BODY, `reminder-${key}`, noteId).catch(() => undefined);
  toast(`Reminder: ${title || 'a note'}`, { label: 'Open', run: () => openNote(noteId) }, TOAST_MS);
}
