import { noteMap } from '../store/workingSet';
import { boundedTags } from './bounds';
import { changesNoticed, notesChangedSince } from './changes';
import { holdsReminder, isBinned, noteNotebook, noteTags } from './fields';
import type { NoteRecord } from './records';
import { currentUser } from './user';

/** What the sidebar counts over the notes outside the bin, archived ones included. */
export interface NoteTallies {
  /** The distinct tags, in locale order. */
  tags: readonly string[];
  /** Notes that hold a reminder. */
  reminders: number;
  /** Notes by the notebook they are in. */
  perNotebook: ReadonlyMap<string, number>;
}

/**
 * What one note adds to the tallies: nothing (binned, or in no notebook, without tags and
 * reminder), its notebook alone as a text, which most notes are, or the whole of it. Kept for
 * every note that adds something, so that a change of one note takes back what it added before
 * without walking the others; the texts are the note's own, so a note costs one entry here.
 */
type Share = string | { notebook: string | null; tags: readonly string[]; reminder: boolean };

interface State {
  user: string;
  /** `changesNoticed` when the tallies were last brought up to date. */
  noticed: number;
  /** The notes held then: a change of the working set that no notice told of shows in it. */
  held: number;
  shares: Map<string, Share>;
  tagNotes: Map<string, number>;
  perNotebook: Map<string, number>;
  reminders: number;
  /** The tags in locale order, until the tags that have notes change. */
  sortedTags: string[] | null;
}

const collator = new Intl.Collator();
let state: State | null = null;

function shareOf(note: NoteRecord): Share | null {
  if (isBinned(note)) return null;
  const notebook = noteNotebook(note);
  const tags = boundedTags(noteTags(note));
  const reminder = holdsReminder(note);
  if (tags.length === 0 && !reminder) return notebook;
  return { notebook, tags, reminder };
}

function count(map: Map<string, number>, key: string, by: number): number {
  const now = (map.get(key) ?? 0) + by;
  if (now === 0) map.delete(key);
  else map.set(key, now);
  return now;
}

function apply(tallies: State, share: Share, by: 1 | -1): void {
  if (typeof share === 'string') {
    count(tallies.perNotebook, share, by);
    return;
  }
  const { notebook, tags, reminder } = share;
  if (notebook !== null) count(tallies.perNotebook, notebook, by);
  if (reminder) tallies.reminders += by;
  for (const tag of tags) {
    const now = count(tallies.tagNotes, tag, by);
    // A tag that came or went changes the list of tags; a count that moved does not.
    if (now === 0 || (by === 1 && now === 1)) tallies.sortedTags = null;
  }
}

/** Counts what the note adds, and keeps it to take back when the note changes. */
function takeShare(tallies: State, note: NoteRecord): void {
  const share = shareOf(note);
  if (share === null) return;
  apply(tallies, share, 1);
  tallies.shares.set(note.id, share);
}

function retally(tallies: State, id: string): void {
  const before = tallies.shares.get(id);
  if (before !== undefined) {
    apply(tallies, before, -1);
    tallies.shares.delete(id);
  }
  const note = noteMap.get(id);
  if (note) takeShare(tallies, note);
}

function tallyAll(): State {
  const tallies: State = {
    user: currentUser.sub,
    noticed: changesNoticed(),
    held: noteMap.size,
    shares: new Map(),
    tagNotes: new Map(),
    perNotebook: new Map(),
    reminders: 0,
    sortedTags: null,
  };
  for (const note of noteMap.values()) takeShare(tallies, note);
  return tallies;
}

/**
 * The tallies of the notes held now. The sidebar reads them at every drawing, which follows
 * every change, and with tens of thousands of notes a walk over them all took tens of
 * milliseconds; so after a few changed notes only those are counted again, and every note only
 * when the changes are not known one by one.
 */
export function noteTallies(): NoteTallies {
  const changed = state?.user === currentUser.sub ? notesChangedSince(state.noticed) : null;
  if (!state || !changed || (changed.size === 0 && noteMap.size !== state.held)) {
    state = tallyAll();
  } else {
    for (const id of changed) retally(state, id);
    state.noticed = changesNoticed();
    state.held = noteMap.size;
  }
  state.sortedTags ??= [...state.tagNotes.keys()].sort(collator.compare);
  return { tags: state.sortedTags, reminders: state.reminders, perNotebook: state.perNotebook };
}

/** Forgets the tallies, so the next reading counts every note (a working set filled anew). */
export function forgetNoteTallies(): void {
  state = null;
}
