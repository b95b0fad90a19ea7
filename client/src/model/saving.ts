import { putNote } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import type { NoteRecord } from './records';

/** Quiet time after a note's last change before its record is written. */
export const SAVE_DELAY_MS = 250;

const timers = new Map<string, ReturnType<typeof setTimeout>>();

/** Schedules the record's write, postponing any write already scheduled for the note. */
export function saveNote(note: NoteRecord): void {
  const id = note.id;
  clearTimeout(timers.get(id));
  timers.set(
    id,
    setTimeout(() => {
      timers.delete(id);
      // A note deleted or replaced meanwhile is not written back.
      if (noteMap.get(id) !== note) return;
      // A failed write is ignored: the record stays changed and pending in memory and is
      // written again at its next change.
      putNote(note).catch(() => undefined);
    }, SAVE_DELAY_MS),
  );
}

/** Forgets a scheduled write without making it. */
export function cancelSave(id: string): void {
  clearTimeout(timers.get(id));
  timers.delete(id);
}

/**
 * Writes at once the current record of every note whose write is scheduled. Each id leaves the
 * schedule as it is written, so a save scheduled while the flush waits stays scheduled. A failed
 * write ends the flush with its error and puts that note back on the schedule, as are the ones
 * not yet reached.
 */
export async function flushSaves(): Promise<void> {
  for (const id of [...timers.keys()]) {
    if (!timers.has(id)) continue;
    cancelSave(id);
    const note = noteMap.get(id);
    if (!note) continue;
    try {
      await putNote(note);
    } catch (error) {
      if (!timers.has(id) && noteMap.get(id) === note) saveNote(note);
      throw error;
    }
  }
}

/** Number of writes still scheduled; for tests and sign-out's bookkeeping. */
export function scheduledSaves(): number {
  return timers.size;
}
