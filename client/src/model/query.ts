import { noteMap, notebookMap } from '../store/workingSet';
import {
  isArchived,
  isBinned,
  noteNotebook,
  noteReminder,
  noteTags,
  reminderTime,
  storedNotebookName,
} from './fields';
import type { NoteRecord, NotebookRecord } from './records';
import { fieldValue } from './registers';
import { searchTerms } from './search';
import { currentUser } from './user';

/** The list the interface shows; notebook and tag views carry an id. */
export type ViewSpec =
  | { kind: 'notes' | 'reminders' | 'untagged' | 'shared' | 'archive' | 'bin'; id?: undefined }
  | { kind: 'notebook' | 'tag'; id: string };

export type ViewKind = ViewSpec['kind'];

const collator = new Intl.Collator();

/** Whether the note holds a reminder, readable or not: the Reminders view lists it either way. */
export function holdsReminder(note: NoteRecord): boolean {
  return noteReminder(note) !== null;
}

/** Due time in ms; an unreadable time sorts after every readable one. */
const dueOrder = (note: NoteRecord): number => reminderTime(note) ?? Infinity;

function inView(note: NoteRecord, view: ViewSpec, searching: boolean): boolean {
  switch (view.kind) {
    case 'notes':
      return searching || !isArchived(note);
    case 'reminders':
      return holdsReminder(note);
    case 'notebook':
      return noteNotebook(note) === view.id;
    case 'tag':
      return noteTags(note).includes(view.id);
    case 'untagged':
      return noteTags(note).length === 0;
    case 'shared':
      return note.owner !== currentUser.sub || (note.people?.length ?? 0) > 0;
    case 'archive':
      return isArchived(note);
    case 'bin':
      return true;
  }
}

/** Whether the note belongs to the view as it stands now, without a search. */
export function inViewNow(note: NoteRecord, view: ViewSpec): boolean {
  return isBinned(note) === (view.kind === 'bin') && inView(note, view, false);
}

/**
 * The notes in map order and, for the display order, their positions latest edited first (ties
 * in map order); kept while the map holds the same records in the same order with the same
 * edited times, which a search typed over an unchanged account leaves alone. The notes are
 * matched in map order, the order their texts were read in, which keeps a scan of every text
 * quick, and then taken in display order: that order is total, so a stable sort of any part of
 * the notes is that part of the whole sorted.
 */
let seen: NoteRecord[] = [];
let seenEdited = new Float64Array(0);
let latestFirst = new Int32Array(0);

function refreshOrder(): void {
  if (seen.length === noteMap.size) {
    let at = 0;
    let same = true;
    for (const note of noteMap.values()) {
      // Object.is, so that a NaN edited time counts as unchanged.
      if (seen[at] !== note || !Object.is(seenEdited[at], note.edited)) {
        same = false;
        break;
      }
      at += 1;
    }
    if (same) return;
  }
  // One pass and no object per note: this runs over every note at boot.
  const count = noteMap.size;
  seen = new Array<NoteRecord>(count);
  seenEdited = new Float64Array(count);
  const key = new Float64Array(count);
  latestFirst = new Int32Array(count);
  let position = 0;
  for (const note of noteMap.values()) {
    seen[position] = note;
    seenEdited[position] = note.edited;
    const latest = -note.edited;
    key[position] = Number.isNaN(latest) ? Infinity : latest;
    latestFirst[position] = position;
    position += 1;
  }
  // Ties by position, so that equal times keep map order.
  latestFirst.sort((a, b) => (key[a] === key[b] ? a - b : key[a]! < key[b]! ? -1 : 1));
}

const includesEvery = (text: string, terms: readonly string[]): boolean => {
  for (const term of terms) if (!text.includes(term)) return false;
  return true;
};

/**
 * The notes of a view that match every search term, in display order: by due time in the
 * reminders view, else latest edited first. Ties keep map order.
 */
export function queryNotes(view: ViewSpec, search: string): NoteRecord[] {
  const terms = searchTerms(search);
  const searching = terms.length > 0;
  const wantBinned = view.kind === 'bin';
  const wanted = (note: NoteRecord): boolean =>
    isBinned(note) === wantBinned &&
    (!searching || includesEvery(note.preview.search, terms)) &&
    inView(note, view, searching);
  if (view.kind === 'reminders') {
    const found: NoteRecord[] = [];
    for (const note of noteMap.values()) if (wanted(note)) found.push(note);
    return sortedBy(found, dueOrder);
  }
  refreshOrder();
  const chosen = new Uint8Array(seen.length);
  for (let position = 0; position < seen.length; position++)
    if (wanted(seen[position]!)) chosen[position] = 1;
  const found: NoteRecord[] = [];
  for (const position of latestFirst) if (chosen[position] === 1) found.push(seen[position]!);
  return found;
}

/** The notes ordered by a numeric key, smallest first; the sort is stable, so ties keep order. */
function sortedBy<T>(notes: T[], keyOf: (note: T) => number): T[] {
  const keyed = notes.map((note) => {
    const key = keyOf(note);
    return { note, key: Number.isNaN(key) ? Infinity : key };
  });
  // Compared without subtracting: Infinity - Infinity would be NaN.
  keyed.sort((a, b) => (a.key === b.key ? 0 : a.key < b.key ? -1 : 1));
  return keyed.map(({ note }) => note);
}

/** The distinct tags of every note outside the bin, archived ones included, in locale order. */
export function allTags(): string[] {
  const tags = new Set<string>();
  for (const note of noteMap.values()) {
    if (isBinned(note)) continue;
    for (const tag of noteTags(note)) tags.add(tag);
  }
  return [...tags].sort(collator.compare);
}

/** Every notebook not marked deleted, shared ones included, by name in locale order. */
export function listNotebooks(): NotebookRecord[] {
  return [...notebookMap.values()]
    .filter((notebook) => fieldValue(notebook.f, 'deleted') !== true)
    .map((notebook) => ({ notebook, name: storedNotebookName(notebook) }))
    .sort((a, b) => collator.compare(a.name, b.name))
    .map(({ notebook }) => notebook);
}
