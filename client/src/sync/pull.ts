/** Taking in what changed elsewhere, page by page after the stored cursor. */
import { apiRequest } from '../account/apiRequest';
import { holdChanges, notifyChange } from '../model/changes';
import { deleteNoteLocally } from '../model/deleteNote';
import { cancelSave } from '../model/saving';
import { removeNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { currentCursor, FIRST_CURSOR } from './cursor';
import { applyNotebookEntry, fetchNoteWhole, takeInNoteEntry } from './entries';
import { syncHandlers } from './engine/handlers';
import { PageWrites } from './pageWrites';
import { NewDocuments, type ReadDocuments } from './takeIn/newDocuments';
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

/**
 * How long the views' redraws stay held after a pull that stopped at its page limit, for the
 * run that goes on from there: the runs of one long first pull then redraw as one pull does,
 * rather than at the end of every run. A run that does not come within this time (the browser
 * went offline, say) leaves the views to redraw.
 */
export const CARRY_HOLD_MS = 1000;

/** The held redraws of a pull that stopped at its page limit, for the next pull to take up. */
interface Pacing {
  started: number;
  heldSince: number;
  release: () => void;
}
let carried: { pacing: Pacing; timer: ReturnType<typeof setTimeout> } | null = null;

function takeCarried(): Pacing | null {
  if (!carried) return null;
  clearTimeout(carried.timer);
  const { pacing } = carried;
  carried = null;
  return pacing;
}

/** Lets go of the redraws a cut-short pull held for the next run (the engine's stop). */
export function releaseCarriedHold(): void {
  takeCarried()?.release();
}

/**
 * Takes in the pages after the stored cursor, at most `PULL_PAGES` of them. Answers true when
 * it stopped there with more pages to come.
 */
export async function pull(): Promise<boolean> {
  const now = performance.now();
  const pacing = takeCarried() ?? { started: now, heldSince: now, release: holdChanges() };
  let writes: { stored: Promise<void>; more: boolean } | undefined;
  try {
    writes = await pullPages(() => {
      const now = performance.now();
      const { started, heldSince } = pacing;
      const wait = Math.max(PULL_REDRAW_MS, PULL_REDRAW_GROWTH * (heldSince - started));
      if (now - heldSince < wait) return;
      pacing.release();
      pacing.release = holdChanges();
      pacing.heldSince = now;
    });
  } finally {
    if (writes?.more) {
      carried = { pacing, timer: setTimeout(releaseCarriedHold, CARRY_HOLD_MS) };
    } else {
      // The views redraw while the last write is stored: they show what is in memory.
      pacing.release();
    }
  }
  await writes.stored;
  return writes.more;
}

/**
 * Reads the pages; `pageTaken` runs after each page but the last has been taken in. Pages are
 * stored while the next ones are taken in: the web view stores them beside the script thread,
 * which would wait for it otherwise, and the documents of many new notes are read by a worker.
 * Answers once the last page is taken in and handed to the web view to store, with the storing
 * of them all and whether the service has more after the last page read.
 */
async function pullPages(pageTaken: () => void): Promise<{ stored: Promise<void>; more: boolean }> {
  const documents = new NewDocuments();
  // Before the first pull every note is new to this device.
  if (currentCursor() === FIRST_CURSOR) documents.prepare();
  // Each page's new notes go to the worker as soon as the page comes.
  const fetchRead = (since: string): Promise<ReadPage> => {
    const answer = fetchPage(since).then((page) => ({ page, read: documents.read(page?.notes) }));
    answer.catch(() => undefined);
    return answer;
  };
  let next = fetchRead(currentCursor());
  const writes = new PageWrites();
  let more = false;
  try {
    for (let pages = 0; pages < PULL_PAGES; pages++) {
      const { page, read: reading } = await next;
      checkPage(page);
      // The service answers the next page from this page's cursor alone, so it is on its way
      // while this one is taken in and written.
      if (page.more === true && pages + 1 < PULL_PAGES) next = fetchRead(page.cursor);
      // Waiting for the worker leaves the page's thread to the write under way.
      const read = await reading;
      await writes.ready();
      const failure = writes.failure();
      if (failure) throw failure.error;
      const notebookWrites = page.notebooks.map(applyNotebookEntry);
      for (const entry of page.notes) {
        // The page's own write covers its notes; one that cannot be read is held as it came.
        const { applied, held } = takeInNoteEntry(entry, false, read);
        if (held) await held;
        if (!applied) await fetchNoteWhole(entry.id).catch(() => undefined);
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
      writes.add(pageNotes(page.notes.map((entry) => entry.id)), notebookWrites, page.cursor);
      more = page.more === true;
      if (!more) break;
      pageTaken();
    }
    await writes.handedOver();
  } catch (failure) {
    await writes.settled().catch(() => undefined);
    throw failure;
  } finally {
    documents.close();
  }
  const stored = writes.settled();
  stored.catch(() => undefined);
  return { stored, more };
}

/** The notes of a page still here, once each, their scheduled saves cancelled. */
function pageNotes(ids: string[]): NoteRecord[] {
  const notes = [...new Set(ids)].flatMap((id) => {
    const note = noteMap.get(id);
    return note ? [note] : [];
  });
  // The page's own write covers them: no save of theirs may fire meanwhile.
  for (const note of notes) cancelSave(note.id);
  return notes;
}

/** A page, with the documents of its new notes being read beside it. */
interface ReadPage {
  page: PullPage;
  read: Promise<ReadDocuments>;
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
