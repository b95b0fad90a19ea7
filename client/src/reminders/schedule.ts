import { isPhone, localNotificationsPlugin, notificationId } from '../bridge';
import { displayTitle, isBinned, noteReminder, reminderTime } from '../model';
import type { NoteRecord } from '../model';
import { noteMap } from '../store/workingSet';
import { hasFired } from './firedMap';
import { fireReminder } from './fireReminder';
import { REMINDER_BODY, reminderKey } from './reminderValue';

/** Page timers look this far ahead; later reminders get theirs at a later hourly run. */
export const HORIZON_MS = 90_000_000;
/** A reminder that fell due this recently still fires when the schedule runs. */
export const LATE_MS = 60_000;

const timers = new Map<string, ReturnType<typeof setTimeout>>();
/** Ids handed to the phone's local notifications since this page loaded. */
let handedOver = new Set<number>();

interface Due {
  note: NoteRecord;
  at: string;
  due: number;
  key: string;
}

/** Notes with a reminder that parses, is not in the bin and fell due at most a minute ago. */
function dueReminders(now: number): Due[] {
  const found: Due[] = [];
  for (const note of noteMap.values()) {
    if (isBinned(note)) continue;
    const at = noteReminder(note)?.at;
    const due = reminderTime(note);
    if (at === undefined || due === null || due < now - LATE_MS) continue;
    found.push({ note, at, due, key: reminderKey(note.id, at) });
  }
  return found;
}

function schedulePage(reminders: Due[], now: number): void {
  for (const { note, at, due, key } of reminders) {
    if (due > now + HORIZON_MS || hasFired(note.id, at)) continue;
    const id = note.id;
    timers.set(
      key,
      setTimeout(
        () => {
          timers.delete(key);
          // The title as it reads when the reminder falls due, not when it was scheduled.
          fireReminder(id, at, displayTitle(noteMap.get(id) ?? note));
        },
        Math.max(0, due - now),
      ),
    );
  }
}

/**
 * The phone's own notifications fire while the client is closed, so they get every reminder
 * with no horizon; an entry handed over once is not handed over again during this page's life.
 */
async function handOverToPhone(reminders: Due[]): Promise<void> {
  const wanted = reminders.map((r) => ({ ...r, id: notificationId(r.key) }));
  const wantedIds = new Set(wanted.map((r) => r.id));
  const dropped = [...handedOver].filter((id) => !wantedIds.has(id));
  const fresh = wanted.filter((r) => !handedOver.has(r.id));
  handedOver = wantedIds;
  let plugin;
  try {
    plugin = await localNotificationsPlugin();
  } catch {
    return;
  }
  if (dropped.length > 0) {
    await plugin.cancel({ notifications: dropped.map((id) => ({ id })) }).catch(() => undefined);
  }
  if (fresh.length > 0) {
    await plugin
      .schedule({
        notifications: fresh.map((r) => ({
          id: r.id,
          title: displayTitle(r.note),
          body: REMINDER_BODY,
          schedule: { at: new Date(r.due), allowWhileIdle: true },
          extra: { note: r.note.id },
        })),
      })
      .catch(() => undefined);
  }
}

/** Throws away every page timer and recomputes them (or the phone's notifications). */
export function schedule(): Promise<void> {
  for (const timer of timers.values()) clearTimeout(timer);
  timers.clear();
  const now = Date.now();
  const reminders = dueReminders(now);
  if (isPhone()) return handOverToPhone(reminders);
  schedulePage(reminders, now);
  return Promise.resolve();
}

/** Keys with a page timer waiting; for the tests of this folder. */
export function waitingKeys(): string[] {
  return [...timers.keys()];
}

/** Forgets every timer and hand-over, as a fresh page would. */
export function resetSchedule(): void {
  for (const timer of timers.values()) clearTimeout(timer);
  timers.clear();
  handedOver = new Set();
}
