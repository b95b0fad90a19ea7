import { putNote, putNotes } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import type { NoteRecord } from './records';

/** Quiet time after a note's last change before its record is written. */
export const SAVE_DELAY_MS = 250;
/**
 * Longest a change waits for its write while further changes keep coming: someone typing
 * without pause never leaves the quiet time, and a kill or crash would lose all of it.
 */
export const SAVE_MAX_WAIT_MS = 1000;

interface ScheduledSave {
  note: NoteRecord;
  timer: ReturnType<typeof setTimeout>;
  /** When the write falls due (Date.now() time). */
  due: number;
  /** When the oldest change not yet written was scheduled; postponing never passes its wait. */
  since: number;
}

const scheduled = new Map<string, ScheduledSave>();

/**
 * Schedules the record's write, postponing any write already scheduled for the note, though
 * never beyond the longest wait of its oldest unwritten change. Writes that fall due together
 * (a push acknowledges a hundred notes at once) go in one transaction: each costs the web view
 * milliseconds of its own.
 */
export function saveNote(note: NoteRecord): void {
  schedule(note, SAVE_DELAY_MS);
}

/**
 * Schedules the record's write without a quiet time, in a task of its own: for a change the
 * rest of the note waited for (an open note's new preview, which lists and cards read).
 */
export function saveNoteSoon(note: NoteRecord): void {
  schedule(note, 0);
}

function schedule(note: NoteRecord, delay: number): void {
  const id = note.id;
  const now = Date.now();
  // A clock set back must not leave the write waiting for the old time.
  const since = Math.min(scheduled.get(id)?.since ?? now, now);
  cancelSave(id);
  const due = Math.min(now + delay, since + SAVE_MAX_WAIT_MS);
  const timer = setTimeout(() => writeDue(id), due - now);
  scheduled.set(id, { note, timer, due, since });
}

/** Forgets a scheduled write without making it. */
export function cancelSave(id: string): void {
  const save = scheduled.get(id);
  if (!save) return;
  clearTimeout(save.timer);
  scheduled.delete(id);
}

/**
 * One note's timer fired: it is written together with every other note whose time has come
 * too and whose own timer has not run yet. A note that has had its quiet time is never held
 * back and one that has not is never written early. A clock set back only keeps the others
 * waiting for their own timers.
 */
function writeDue(firedId: string): void {
  const now = Date.now();
  const notes: NoteRecord[] = [];
  for (const [id, save] of [...scheduled]) {
    if (id !== firedId && save.due > now) continue;
    cancelSave(id);
    // A note deleted or replaced meanwhile is not written back.
    if (noteMap.get(id) === save.note) notes.push(save.note);
  }
  // A failed write is ignored: the records stay changed and pending in memory and are written
  // again at their next change.
  write(notes).catch(() => undefined);
}

/** A lone note is put on its own; several go in one transaction, all or none. */
function write(notes: NoteRecord[]): Promise<void> {
  if (notes.length === 0) return Promise.resolve();
  return notes.length === 1 ? putNote(notes[0]!) : putNotes(notes);
}

/**
 * Writes at once the current record of every note whose write is scheduled. Each id leaves the
 * schedule as it is written, so a save scheduled while the flush waits stays scheduled. A failed
 * write ends the flush with its error and puts that note back on the schedule, as are the ones
 * not yet reached.
 */
export async function flushSaves(): Promise<void> {
  for (const id of [...scheduled.keys()]) {
    if (!scheduled.has(id)) continue;
    cancelSave(id);
    const note = noteMap.get(id);
    if (!note) continue;
    try {
      await putNote(note);
    } catch (error) {
      if (!scheduled.has(id) && noteMap.get(id) === note) saveNote(note);
      throw error;
    }
  }
}

/** Number of writes still scheduled; for tests and sign-out's bookkeeping. */
export function scheduledSaves(): number {
  return scheduled.size;
}
