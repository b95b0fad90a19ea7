/** Taking in what changed elsewhere, page by page after the stored cursor. */
import { apiRequest } from '../account/apiRequest';
import { holdChanges, notifyChange } from '../model/changes';
import { deleteNoteLocally } from '../model/deleteNote';
import { cancelSave, flushSaves, saveNote } from '../model/saving';
import { beginPutNotes, removeNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { adoptCursor, currentCursor, CURSOR_KEY } from './cursor';
import { applyNoteEntry, applyNotebookEntry, fetchNoteWhole } from './entries';
import { syncHandlers } from './engine/handlers';
import type { NoteRecord } from '../model/records';
import type { PullPage } from './wire';

/** Pages read by one run at most; the next run goes on from the stored cursor. */
export const PULL_PAGES = 50;

/**
 * The least time between two redraws of the views during a pull. Each page would redraw them
 * otherwise, and over thousands of notes a redraw of the list costs more than taking in the
 * page; so the wait also grows with the pull, and a long pull redraws a few times rather than
 * once a page.
 */
export const PULL_REDRAW_MS = 1000;

/**
 * After a redraw, the next waits this many times as long as the pull had taken until then.
 * A redraw costs in proportion to the notes taken in so far (in WebKit, a quarter of a second
 * for 4,000 notes), so the waits grow faster than the pull: redraws after 1, 4 and 16 s.
 */
export const PULL_REDRAW_GROWTH = 3;

export async function pull(): Promise<void> {
  const started = performance.now();
  let heldSince = started;
  let release = holdChanges();
  try {
    await pullPages(() => {
      const now = performance.now();
      const wait = Math.max(PULL_REDRAW_MS, PULL_REDRAW_GROWTH * (heldSince - started));
      if (now - heldSince < wait) return;
      release();
      release = holdChanges();
      heldSince = now;
    });
  } finally {
    release();
  }
}

/**
 * Reads the pages; `pageTaken` runs after each page but the last has been taken in. A page's
 * write goes on while the next page is taken in: the web view stores it beside the script
 * thread, which would wait for it otherwise.
 */
async function pullPages(pageTaken: () => void): Promise<void> {
  let next = fetchPage(currentCursor());
  let stored: Promise<void> = Promise.resolve();
  try {
    for (let pages = 0; pages < PULL_PAGES; pages++) {
      const page = await next;
      checkPage(page);
      // The service answers the next page from this page's cursor alone, so it is on its way
      // while this one is taken in and written.
      if (page.more === true && pages + 1 < PULL_PAGES) next = fetchPage(page.cursor);
      const notebookWrites = page.notebooks.map(applyNotebookEntry);
      for (const entry of page.notes) {
        // The page's own write covers its notes.
        if (!applyNoteEntry(entry, false)) {
          await fetchNoteWhole(entry.id).catch(() => undefined);
        }
      }
      for (const id of page.gone) {
        if (noteMap.has(id)) await deleteNoteLocally(id);
      }
      for (const id of page.goneNotebooks) {
        notebookMap.delete(id);
        await removeNotebook(id);
        notifyChange({ all: true });
      }
      if (page.invites === true) syncHandlers.invites();
      // The page's own write covers its notes: no save of theirs may fire meanwhile.
      const notes = pageNotes(page.notes.map((entry) => entry.id));
      // One page's write in flight at a time, so that pages are stored in order. Every record
      // the page changed reaches the store before or with the cursor that covers it, so a page
      // closed in between cannot skip a change.
      await stored.catch((failure: unknown) => {
        scheduleAgain(notes);
        throw failure;
      });
      // Begun before the next page is taken in, which holds the script thread for as long as
      // the web view needs to store this one.
      stored = (await beginPageWrite(notes, notebookWrites, page.cursor)).committed;
      // Its failure waits for the await above in the next round, or the one below.
      stored.catch(() => undefined);
      if (page.more !== true) break;
      pageTaken();
    }
  } catch (failure) {
    await stored.catch(() => undefined);
    throw failure;
  }
  await stored;
}

/** The notes of a page still here, once each, their scheduled saves cancelled. */
function pageNotes(ids: string[]): NoteRecord[] {
  const notes = [...new Set(ids)].flatMap((id) => {
    const note = noteMap.get(id);
    return note ? [note] : [];
  });
  for (const note of notes) cancelSave(note.id);
  return notes;
}

/** Schedules again the saves of notes whose page could not be written. */
function scheduleAgain(notes: NoteRecord[]): void {
  for (const note of notes) if (noteMap.get(note.id) === note) saveNote(note);
}

/**
 * Begins the transaction that writes the page's notes and its cursor, rather than a
 * transaction per note, which the flush would make: a first pull writes thousands, and each
 * transaction costs the web view milliseconds. Other scheduled saves and the notebooks come
 * first. Answers once the transaction is under way, with its commit, after which the cursor
 * is the page's. When any of the writes fails, every note of the page is scheduled again and
 * the cursor stays where it was.
 */
async function beginPageWrite(
  notes: NoteRecord[],
  notebookWrites: Promise<void>[],
  cursor: string,
): Promise<{ committed: Promise<void> }> {
  const failed = (failure: unknown): never => {
    scheduleAgain(notes);
    throw failure;
  };
  let write: { committed: Promise<void> };
  try {
    await flushSaves();
    await Promise.all(notebookWrites);
    // A page that brought no note and left the cursor where it was has nothing to store.
    if (notes.length === 0 && cursor === currentCursor()) return { committed: Promise.resolve() };
    write = await beginPutNotes(notes, { key: CURSOR_KEY, value: cursor });
  } catch (failure) {
    return failed(failure);
  }
  return { committed: write.committed.then(() => adoptCursor(cursor), failed) };
}

/** The page after `since`; a failure waits for the caller that awaits it. */
function fetchPage(since: string): Promise<PullPage> {
  // The cursor is the service's own text and goes back to it as it came.
  const page = apiRequest<PullPage>('GET', `/api/sync?since=${since}`);
  page.catch(() => undefined);
  return page;
}

/** A page without one of its lists fails the run as a malformed answer. */
function checkPage(page: PullPage): void {
  for (const list of ['notebooks', 'notes', 'gone', 'goneNotebooks'] as const) {
    if (!Array.isArray(page?.[list])) {
      throw new TypeError(`The notes service answered the pull without "${list}".`);
    }
  }
  if (typeof page.cursor !== 'string') {
    throw new TypeError('The notes service answered the pull without a cursor.');
  }
}
