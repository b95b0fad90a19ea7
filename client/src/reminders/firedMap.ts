import { dueTime, reminderKey } from './reminderValue';

/** Local storage item: reminder key -> when it fired or was recorded (ms). */
export const FIRED_ITEM = 'marlix-notes-fired';
const KEEP_MS = 604_800_000;

type FiredMap = Record<string, number>;

/** The fired map; missing, unreadable or malformed storage counts as nothing fired. */
export function readFired(): FiredMap {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(FIRED_ITEM) ?? '{}');
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    // Own entries only, so a key such as "__proto__" is an entry like any other.
    return Object.assign(Object.create(null) as FiredMap, parsed);
  } catch {
    return {};
  }
}

/** Records a key as fired, forgets entries older than seven days, and writes the map back. */
export function markFired(key: string): void {
  const now = Date.now();
  const map = readFired();
  map[key] = now;
  for (const [entry, time] of Object.entries(map)) {
    if (typeof time !== 'number' || now - time > KEEP_MS) delete map[entry];
  }
  try {
    localStorage.setItem(FIRED_ITEM, JSON.stringify(map));
  } catch {
    // Full or refused storage: the reminder may fire again after a reload, which is the lesser harm.
  }
}

/**
 * Has this occurrence fired? The same note and time count as one occurrence however the time
 * is written ("...:00Z" or "...:00.000Z"), so a live message that spells the time differently
 * from the stored field cannot fire it a second time.
 */
export function hasFired(noteId: string, at: string): boolean {
  const map = readFired();
  if (Object.hasOwn(map, reminderKey(noteId, at))) return true;
  const due = dueTime(at);
  if (due === null) return false;
  const prefix = `${noteId}@`;
  return Object.keys(map).some(
    (key) => key.startsWith(prefix) && dueTime(key.slice(prefix.length)) === due,
  );
}
