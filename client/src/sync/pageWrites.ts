/**
 * The writes of a pull's pages: one transaction at a time, in page order, each holding the
 * notes of its pages and the cursor of the last of them, so that every record a page changed
 * reaches the store before or with the cursor that covers it. Pages taken in while a write is
 * under way wait and go together into the next one: the web view stores a page in about the
 * time the script takes to take one in, and the script need not wait for it.
 */
import { flushSaves, saveNote } from '../model/saving';
import type { NoteRecord } from '../model/records';
import { beginPutNotes } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { adoptCursor, currentCursor, CURSOR_KEY } from './cursor';

/**
 * Notes in one write at most; pages wait to be taken in while the next write is full. The web
 * view copies a write's records on the script thread, some 50 ms for a thousand notes, which
 * holds up the page as long.
 */
export const WRITE_NOTES = 1000;

interface Group {
  notes: Map<string, NoteRecord>;
  notebookWrites: Promise<void>[];
  cursor: string;
}

export class PageWrites {
  #waiting: Group | null = null;
  #draining: Promise<void> | null = null;
  #begun: Promise<void> = Promise.resolve();
  /** Settles when the write under way has. */
  #writing: Promise<void> = Promise.resolve();
  #failure: { error: unknown } | null = null;

  /**
   * Adds a page taken in: its notes (their scheduled saves cancelled, as its write covers
   * them), the writes of its notebooks, which come first, and its cursor. After a failed write
   * the notes are scheduled again instead.
   */
  add(notes: NoteRecord[], notebookWrites: Promise<void>[], cursor: string): void {
    if (this.#failure) {
      scheduleAgain(notes);
      return;
    }
    const group: Group = (this.#waiting ??= { notes: new Map(), notebookWrites: [], cursor });
    for (const note of notes) group.notes.set(note.id, note);
    group.notebookWrites.push(...notebookWrites);
    group.cursor = cursor;
    this.#draining ??= this.#drain();
  }

  /**
   * Completes when the next page may be taken in: the next write has room for it, and the write
   * under way has been taken up by the web view. WebKit hands a transaction's requests on from a
   * task of its own, and taking in a page holds the script thread.
   */
  async ready(): Promise<void> {
    while (this.#waiting && this.#waiting.notes.size >= WRITE_NOTES) await this.#writing;
    await this.#begun;
  }

  /** Completes once every page added is in a write that the web view has taken up. */
  async handedOver(): Promise<void> {
    while (this.#waiting) await this.#writing;
    await this.#begun;
  }

  /** The failure of a write, once one has failed: the pull stops there. */
  failure(): { error: unknown } | null {
    return this.#failure;
  }

  /** Completes when every page added is stored; fails with the first failed write's error. */
  async settled(): Promise<void> {
    await this.#draining;
    if (this.#failure) throw this.#failure.error;
  }

  async #drain(): Promise<void> {
    try {
      for (let group = this.#waiting; group; group = this.#waiting) {
        this.#waiting = null;
        let begun!: () => void;
        this.#begun = new Promise((resolve) => (begun = resolve));
        const writing = writeGroup(group, begun);
        this.#writing = writing.catch(() => undefined);
        try {
          await writing;
        } catch (error) {
          this.#failure = { error };
          scheduleAgain([...group.notes.values()]);
          const left = this.#waiting as Group | null;
          if (left) scheduleAgain([...left.notes.values()]);
          this.#waiting = null;
        } finally {
          begun();
        }
      }
    } finally {
      this.#draining = null;
    }
  }
}

/**
 * Writes the group's notes and cursor in one transaction, rather than a transaction per note,
 * which the flush would make: a first pull writes thousands, and each transaction costs the
 * web view milliseconds. Other scheduled saves and the notebooks come first. `begun` runs once
 * the transaction is under way; the cursor is the group's once it has committed.
 */
async function writeGroup(group: Group, begun: () => void): Promise<void> {
  await flushSaves();
  await Promise.all(group.notebookWrites);
  // Pages that brought no note and left the cursor where it was have nothing to store.
  if (group.notes.size === 0 && group.cursor === currentCursor()) return;
  const write = await beginPutNotes([...group.notes.values()], {
    key: CURSOR_KEY,
    value: group.cursor,
  });
  begun();
  await write.committed;
  adoptCursor(group.cursor);
}

/** Schedules again the saves of notes that could not be written with their page. */
function scheduleAgain(notes: NoteRecord[]): void {
  for (const note of notes) if (noteMap.get(note.id) === note) saveNote(note);
}
