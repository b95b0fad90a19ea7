/**
 * Note entries from the notes service that could not be taken in. Another client may write a
 * note this one cannot read; that note must not stop every other one from arriving, so its
 * entry is held as it came, in the local store under "held-note:" and its id (nothing of it is
 * lost, and the service keeps its own copy), the note here stays as it was, it is named once
 * on the console, and the pull goes on.
 */
import { kvPut } from '../store/notesStore';
import type { NoteEntry } from './wire';

export const HELD_KEY_PREFIX = 'held-note:';

/** Ids already named during this page's life. */
const named = new Set<string>();

/**
 * Holds the entry. The write begins at once, before the page's own write that moves the cursor
 * past it, and the caller may wait for it; its failure is ignored, as the service still has
 * the note.
 */
export function holdEntry(entry: NoteEntry, error: unknown): Promise<void> {
  const id = typeof entry.id === 'string' ? entry.id : (JSON.stringify(entry.id) ?? '');
  if (!named.has(id)) {
    named.add(id);
    const reason = error instanceof Error ? error.message : 'unreadable';
    console.warn(
      `The note ${id} from the notes service could not be read (${reason}); kept as it came.`,
    );
  }
  return kvPut(HELD_KEY_PREFIX + id, entry).catch(() => undefined);
}
