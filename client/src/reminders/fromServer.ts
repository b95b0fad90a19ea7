import { isPhone } from '../bridge';
import { fireReminder } from './fireReminder';
import { markFired } from './firedMap';
import { reminderKey } from './reminderValue';

/**
 * The live channel's {"t": "reminder", note, at, title}. On a phone the local notification shows
 * it, so the message only marks it fired; elsewhere it fires unless the page timer came first.
 */
export function fromServer(message: unknown): void {
  if (message === null || typeof message !== 'object') return;
  const { t, note, at, title } = message as Record<string, unknown>;
  if (t !== 'reminder' || typeof note !== 'string' || note === '' || typeof at !== 'string') return;
  if (isPhone()) {
    markFired(reminderKey(note, at));
    return;
  }
  fireReminder(note, at, typeof title === 'string' ? title : '');
}
