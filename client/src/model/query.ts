import { noteMap, notebookMap } from '../store/workingSet';
import { tagKey } from './bounds';
import { changesNoticed, notesChangedSince } from './changes';
import {
  holdsReminder,
  isArchived,
  isBinned,
  isPinned,
  noteNotebook,
  noteTags,
  reminderTime,
  storedNotebookName,
} from './fields';
import type { NoteRecord, NotebookRecord } from './records';
import { fieldValue } from './registers';
import { hasEveryTerm, searchTerms } from './search';
import { noteTallies } from './tallies';
import { currentUser } from './user';

/** The list the interface shows; notebook and tag views carry an id. */
export type ViewSpec =
  | { kind: 'notes' | 'reminders' | 'untagged' | 'shared' | 'archive' | 'bin'; id?: undefined }
  | { kind: 'notebook' | 'tag'; id: string };

export type ViewKind = ViewSpec['kind'];

const collator = new Intl.Collator();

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
      return noteTags(note).some((tag) => tagKey(tag) === view.id);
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

/** `inView` for a note whose flags are known, which the views by those fields read alone. */
function inViewFlagged(note: NoteRecord, flag: number, view: ViewSpec, searching: boolean) {
  switch (view.kind) {
    case 'notes':
      return searching || (flag & ARCHIVED) === 0;
    case 'archive':
      return (flag & ARCHIVED) !== 0;
    default:
      return inView(note, view, searching);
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
/** Counts the changes of `seen` and `latestFirst`: answers taken before one name old places. */
let orderTaken = 0;
/** Counts the times `seen` was made afresh; in between it only grows at its end. */
let seenMade = 0;

/** Where a note sorts: latest edited first, an unreadable time last. */
const sortKey = (edited: number): number => (Number.isNaN(edited) ? Infinity : -edited);

/**
 * Orders the positions `a` and `b` by their keys, smallest first, equal keys in map order.
 * Compared without subtracting: Infinity - Infinity would be NaN.
 */
const compareAt = (keys: Float64Array, a: number, b: number): number =>
  keys[a] === keys[b] ? a - b : keys[a]! < keys[b]! ? -1 : 1;

/**
 * Past this share of the notes moved, edited or added since the last order, sorting them all
 * again costs less than placing those few among the others.
 */
const REPLACED_SHARE = 8;

function refreshOrder(): void {
  const count = noteMap.size;
  // Positions edited or added since the last order, while the map only grew at its end.
  const moved: number[] = [];
  const known = seen.length;
  let at = 0;
  for (const note of noteMap.values()) {
    if (at < known) {
      if (seen[at] !== note) break;
      // Object.is, so that a NaN edited time counts as unchanged.
      if (!Object.is(seenEdited[at], note.edited)) moved.push(at);
    } else {
      moved.push(at);
      seen.push(note);
    }
    at += 1;
    if (moved.length * REPLACED_SHARE > count) break;
  }
  if (at === count && count >= known) {
    if (moved.length > 0) placeMoved(moved);
  } else sortAll();
}

/** Sorts every note of the map again. One pass and no object per note: this runs at boot. */
function sortAll(): void {
  orderTaken += 1;
  seenMade += 1;
  const count = noteMap.size;
  seen = new Array<NoteRecord>(count);
  seenEdited = new Float64Array(count);
  const keys = new Float64Array(count);
  latestFirst = new Int32Array(count);
  let position = 0;
  for (const note of noteMap.values()) {
    seen[position] = note;
    seenEdited[position] = note.edited;
    keys[position] = sortKey(note.edited);
    latestFirst[position] = position;
    position += 1;
  }
  latestFirst.sort((a, b) => compareAt(keys, a, b));
}

/**
 * Takes the notes at `moved` (ascending positions, of records edited since the order or added
 * at the map's end, which `seen` already holds) out of the order, sorts them alone and merges them back: a pull's page or
 * an edit costs the notes changed and one pass over the order, not a sort of every note.
 */
function placeMoved(moved: number[]): void {
  orderTaken += 1;
  const count = seen.length;
  if (seenEdited.length < count) {
    const edited = new Float64Array(count);
    edited.set(seenEdited);
    seenEdited = edited;
  }
  // Only the moved notes' times changed (`refreshOrder` compared every other one): the keys
  // come from the times kept, without a look into every record.
  for (const position of moved) seenEdited[position] = seen[position]!.edited;
  const keys = new Float64Array(count);
  for (let position = 0; position < count; position++)
    keys[position] = sortKey(seenEdited[position]!);
  const isMoved = new Uint8Array(count);
  for (const position of moved) isMoved[position] = 1;
  moved.sort((a, b) => compareAt(keys, a, b));
  const order = new Int32Array(count);
  let out = 0;
  let next = 0;
  for (const position of latestFirst) {
    if (isMoved[position] === 1) continue;
    while (next < moved.length && compareAt(keys, moved[next]!, position) < 0)
      order[out++] = moved[next++]!;
    order[out++] = position;
  }
  while (next < moved.length) order[out++] = moved[next++]!;
  latestFirst = order;
}

/** Of each note at its position in `seen`: whether it is binned, archived, pinned. */
const BINNED = 1;
const ARCHIVED = 2;
const PINNED = 4;
let flags = new Uint8Array(0);
/** `seenMade` and `changesNoticed` when `flags` was last brought up to date. */
let flagsMade = -1;
let flagsNoticed = -1;

const flagsOf = (note: NoteRecord): number =>
  (isBinned(note) ? BINNED : 0) | (isArchived(note) ? ARCHIVED : 0) | (isPinned(note) ? PINNED : 0);

/**
 * Brings `flags` up to date with `seen`, which `refreshOrder` has just brought up to date with
 * the map. A query over every note then reads these three fields from one array rather than
 * from each record and its maps, which lie all over the script heap; after a change of a few
 * notes only theirs are read again, so the next query costs the notes changed and a pass over
 * the array (every note's: some 40 ms with 100,000 notes in the desktop program).
 */
function refreshFlags(): void {
  const changed = flagsMade === seenMade ? notesChangedSince(flagsNoticed) : null;
  // The places whose flags hold but for the notes changed: all but the notes added at the
  // map's end since, or none when the changes are not known one by one.
  const kept = changed ? flags.length : 0;
  if (!changed || kept < seen.length) {
    const grown = new Uint8Array(seen.length);
    grown.set(flags.subarray(0, kept));
    flags = grown;
    for (let position = kept; position < seen.length; position++)
      flags[position] = flagsOf(seen[position]!);
  }
  for (const id of changed ?? []) {
    const note = noteMap.get(id);
    // A note gone or replaced has had `seen` made afresh; one added is past `kept`.
    const position = note ? seen.indexOf(note) : -1;
    if (position >= 0 && position < kept) flags[position] = flagsOf(note!);
  }
  flagsMade = seenMade;
  flagsNoticed = changesNoticed();
}

/**
 * The notes of a view that match every search term, in display order: by due time in the
 * reminders view, else latest edited first. Ties keep map order.
 */
export function queryNotes(view: ViewSpec, search: string): NoteRecord[] {
  const terms = searchTerms(search);
  const searching = terms.length > 0;
  const wantBinned = view.kind === 'bin';
  refreshOrder();
  refreshFlags();
  const chosen = new Uint8Array(seen.length);
  // The search texts of the notes found, by position, which a search typed further tests.
  const texts = searching ? new Array<string>(seen.length) : undefined;
  const binned = wantBinned ? BINNED : 0;
  let found = 0;
  for (let position = 0; position < seen.length; position++) {
    const flag = flags[position]!;
    if ((flag & BINNED) !== binned) continue;
    const note = seen[position]!;
    const text = texts && note.preview.search;
    if (text !== undefined && !hasEveryTerm(text, terms)) continue;
    if (!inViewFlagged(note, flag, view, searching)) continue;
    if (texts) texts[position] = text!;
    chosen[position] = 1;
    found += 1;
  }
  const positions = new Int32Array(found);
  let out = 0;
  if (view.kind === 'reminders') {
    for (let position = 0; position < seen.length; position++)
      if (chosen[position] === 1) positions[out++] = position;
    return answerFrom(byDueTime(positions), texts);
  }
  for (const position of latestFirst) if (chosen[position] === 1) positions[out++] = position;
  return answerFrom(positions, texts);
}

/** Positions in map order, by due time: an unreadable time last, ties in map order. */
function byDueTime(positions: Int32Array): Int32Array {
  const keys = new Float64Array(seen.length);
  for (const position of positions) keys[position] = dueOrder(seen[position]!);
  return positions.sort((a, b) => compareAt(keys, a, b));
}

/**
 * What stands behind each answer of `queryNotes` and `narrowAnswer`: its notes' positions in
 * `seen`, the order they were taken from (`orderTaken`), and for a search the notes' search
 * texts by position, as the query read them. Through the positions an answer's notes are
 * visited in map order, where in display order the same loop is several times slower in the
 * desktop program: that order jumps about the script heap, where the records lie in the order
 * they were read. The texts, one array, spare a search typed further the look into every
 * record and its preview.
 */
interface AnswerPlaces {
  positions: Int32Array;
  order: number;
  texts: readonly string[] | undefined;
}
const answerPlaces = new WeakMap<readonly NoteRecord[], AnswerPlaces>();

function answerFrom(positions: Int32Array, texts: readonly string[] | undefined): NoteRecord[] {
  const notes = new Array<NoteRecord>(positions.length);
  for (let index = 0; index < positions.length; index++) notes[index] = seen[positions[index]!]!;
  answerPlaces.set(notes, { positions, order: orderTaken, texts });
  return notes;
}

/** What stands behind the answer while its positions still name its notes in `seen`. */
function placesOf(answer: readonly NoteRecord[]): AnswerPlaces | undefined {
  const known = answerPlaces.get(answer);
  return known && known.order === orderTaken ? known : undefined;
}

/**
 * Marks the notes at `positions` in map order: 1 for each, turned into 2 where `pick` holds
 * for its position. `pick` is asked once per note, in map order.
 */
function marked(positions: Int32Array, pick: (position: number) => boolean): Uint8Array {
  const marks = new Uint8Array(seen.length);
  for (let index = 0; index < positions.length; index++) marks[positions[index]!] = 1;
  for (let position = 0; position < marks.length; position++)
    if (marks[position] === 1 && pick(position)) marks[position] = 2;
  return marks;
}

/**
 * The notes of an earlier answer of `queryNotes` (or of this), in its order, whose search text
 * holds every term of `search`; null once the notes have been ordered again since that answer,
 * which the caller then asks `queryNotes` for. The caller knows that every note of the answer
 * belongs to the view searched for and that no record changed since the answer: this only
 * tests the terms, against the texts the query read.
 */
export function narrowAnswer(answer: readonly NoteRecord[], search: string): NoteRecord[] | null {
  const places = placesOf(answer);
  if (!places) return null;
  const { positions, texts } = places;
  const terms = searchTerms(search);
  const marks = marked(positions, (position) =>
    hasEveryTerm(texts?.[position] ?? seen[position]!.preview.search, terms),
  );
  let kept = 0;
  for (let index = 0; index < positions.length; index++)
    if (marks[positions[index]!] === 2) kept += 1;
  const narrowed = new Int32Array(kept);
  let out = 0;
  for (let index = 0; index < positions.length; index++) {
    const position = positions[index]!;
    if (marks[position] === 2) narrowed[out++] = position;
  }
  return answerFrom(narrowed, texts);
}

/**
 * The notes of a list split into the pinned ones and the others, each in list order. The flags
 * serve an answer of `queryNotes` or `narrowAnswer` whose places still hold; any other list is
 * read note by note.
 */
export function splitPinned(answer: readonly NoteRecord[]): {
  pinned: NoteRecord[];
  others: NoteRecord[];
} {
  const positions = placesOf(answer)?.positions;
  if (!positions) {
    const pinned: NoteRecord[] = [];
    const others: NoteRecord[] = [];
    for (const note of answer) (isPinned(note) ? pinned : others).push(note);
    return { pinned, others };
  }
  refreshFlags();
  let pinnedCount = 0;
  for (let index = 0; index < positions.length; index++)
    if ((flags[positions[index]!]! & PINNED) !== 0) pinnedCount += 1;
  const pinned = new Array<NoteRecord>(pinnedCount);
  const others = new Array<NoteRecord>(positions.length - pinnedCount);
  let toPinned = 0;
  let toOthers = 0;
  for (let index = 0; index < positions.length; index++) {
    const position = positions[index]!;
    if ((flags[position]! & PINNED) !== 0) pinned[toPinned++] = seen[position]!;
    else others[toOthers++] = seen[position]!;
  }
  return { pinned, others };
}

/** The distinct tags of every note outside the bin, archived ones included, in locale order. */
export function allTags(): string[] {
  return [...noteTallies().tags];
}

/** Every notebook not marked deleted, shared ones included, by name in locale order. */
export function listNotebooks(): NotebookRecord[] {
  return [...notebookMap.values()]
    .filter((notebook) => fieldValue(notebook.f, 'deleted') !== true)
    .map((notebook) => ({ notebook, name: storedNotebookName(notebook) }))
    .sort((a, b) => collator.compare(a.name, b.name))
    .map(({ notebook }) => notebook);
}
