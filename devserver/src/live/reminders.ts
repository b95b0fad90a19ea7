import type { Db } from '../db.ts';
import { isObject } from '../http/validate.ts';
import { noteAudience } from '../sync/access.ts';
import { noteTitle } from '../sync/docs.ts';
import { getNote } from '../sync/store.ts';
import type { LiveHub } from './hub.ts';

/** A reminder that fell due this long ago still fires; older ones are let go, as in the client. */
const LATE_MS = 60_000;
const MAX_TIMER_MS = 2 ** 31 - 1;

interface Occurrence {
  at: string;
  due: number;
  repeat: string;
}

const DAY_MS = 86_400_000;

/** The n-th repetition, in UTC; a month without the start's day takes its last day. */
function repetition(start: Date, repeat: string, n: number): number | null {
  if (repeat === 'daily') return start.getTime() + n * DAY_MS;
  if (repeat === 'weekly') return start.getTime() + n * 7 * DAY_MS;
  if (repeat !== 'monthly' && repeat !== 'yearly') return null;
  const months = start.getUTCMonth() + (repeat === 'monthly' ? n : 12 * n);
  const year = start.getUTCFullYear() + Math.floor(months / 12);
  const month = months % 12;
  const lastDay = new Date(Date.UTC(year, month + 1, 0)).getUTCDate();
  const day = Math.min(start.getUTCDate(), lastDay);
  const timeOfDay = ((start.getTime() % DAY_MS) + DAY_MS) % DAY_MS;
  return Date.UTC(year, month, day) + timeOfDay;
}

/** The first repetition of a reminder later than `after`; null when it does not repeat. */
export function nextOccurrence(at: string, repeat: string, after: number): string | null {
  const start = new Date(at);
  if (Number.isNaN(start.getTime()) || repetition(start, repeat, 1) === null) return null;
  for (let n = 1; n < 1_000_000; n++) {
    const time = repetition(start, repeat, n)!;
    if (time > after) return new Date(time).toISOString();
  }
  return null;
}

/**
 * Sends the live "reminder" message to everyone who has a note when its reminder falls due, once
 * per note and time (remembered across restarts). Repeating reminders go on to their next time.
 */
export class ReminderScheduler {
  private readonly due = new Map<string, Occurrence>();
  private timer: NodeJS.Timeout | undefined;

  constructor(
    private readonly db: Db,
    private readonly live: LiveHub,
  ) {}

  start(): void {
    const ids = this.db.prepare('SELECT id FROM notes').all() as { id: string }[];
    for (const { id } of ids) this.plan(id);
    this.arm();
  }

  noteChanged(id: string): void {
    this.plan(id);
    this.arm();
  }

  stop(): void {
    clearTimeout(this.timer);
    this.due.clear();
  }

  private fired(noteId: string, at: string): boolean {
    return (
      this.db
        .prepare('SELECT 1 FROM reminders_fired WHERE note_id = ? AND at = ?')
        .get(noteId, at) !== undefined
    );
  }

  private plan(noteId: string): void {
    this.due.delete(noteId);
    const note = getNote(this.db, noteId);
    const value = note?.f['reminder']?.v;
    if (!note || note.f['binned']?.v === true || !isObject(value)) return;
    const at = value['at'];
    const repeat = typeof value['repeat'] === 'string' ? value['repeat'] : 'none';
    if (typeof at !== 'string' || Number.isNaN(Date.parse(at))) return;
    let occurrence: Occurrence = { at, due: Date.parse(at), repeat };
    if (this.fired(noteId, at) || occurrence.due < Date.now() - LATE_MS) {
      const next = nextOccurrence(at, repeat, Date.now());
      if (!next) return;
      occurrence = { at: next, due: Date.parse(next), repeat };
    }
    this.due.set(noteId, occurrence);
  }

  private arm(): void {
    clearTimeout(this.timer);
    let earliest = Infinity;
    for (const o of this.due.values()) earliest = Math.min(earliest, o.due);
    if (earliest === Infinity) return;
    const wait = Math.min(Math.max(0, earliest - Date.now()), MAX_TIMER_MS);
    this.timer = setTimeout(() => this.fireDue(), wait);
    this.timer.unref();
  }

  private fireDue(): void {
    const now = Date.now();
    for (const [noteId, o] of [...this.due]) {
      if (o.due > now) continue;
      this.due.delete(noteId);
      const note = getNote(this.db, noteId);
      if (!note || this.fired(noteId, o.at)) continue;
      this.db
        .prepare('INSERT OR IGNORE INTO reminders_fired (note_id, at) VALUES (?, ?)')
        .run(noteId, o.at);
      const message = { t: 'reminder', note: noteId, at: o.at, title: noteTitle(note.state) };
      this.live.sendTo(noteAudience(this.db, note).keys(), message);
      const next = nextOccurrence(o.at, o.repeat, now);
      if (next) this.due.set(noteId, { at: next, due: Date.parse(next), repeat: o.repeat });
    }
    this.arm();
  }
}
