import { noteMap, notebookMap } from '../store/workingSet';
import type { NoteRecord, NotebookRecord, ReminderValue } from './records';
import { fieldValue } from './registers';
import { searchTerms } from './search';
import { currentUser } from './user';

/** The list the interface shows; notebook and tag views carry an id. */
export type ViewSpec =
  | { kind: 'notes' | 'reminders' | 'untagged' | 'shared' | 'archive' | 'bin'; id?: undefined }
  | { kind: 'notebook' | 'tag'; id: string };

export type ViewKind = ViewSpec['kind'];

const collator = new Intl.Collator();

function isBinned(note: NoteRecord): boolean {
  return fieldValue(note.f, 'binned') === true;
}

function isArchived(note: NoteRecord): boolean {
  return fieldValue(note.u, 'archived') === true;
}

function tagsOf(note: NoteRecord): unknown[] {
  const tags = fieldValue<unknown>(note.u, 'tags', []);
  return Array.isArray(tags) ? tags : [];
}

function reminderOf(note: NoteRecord): ReminderValue | null {
  return fieldValue<ReminderValue | null>(note.f, 'reminder', null) ?? null;
}

/** Due time in ms; an unreadable time sorts after every readable one. */
function reminderTime(note: NoteRecord): number {
  const at = reminderOf(note)?.at;
  const time = at === undefined ? NaN : new Date(at).getTime();
  return Number.isNaN(time) ? Infinity : time;
}

function inView(note: NoteRecord, view: ViewSpec, searching: boolean): boolean {
  switch (view.kind) {
    case 'notes':
      return searching || !isArchived(note);
    case 'reminders':
      return reminderOf(note) !== null;
    case 'notebook':
      return fieldValue(note.f, 'notebook') === view.id;
    case 'tag':
      return tagsOf(note).includes(view.id);
    case 'untagged':
      return tagsOf(note).length === 0;
    case 'shared':
      return note.owner !== currentUser.sub || (note.people?.length ?? 0) > 0;
    case 'archive':
      return isArchived(note);
    case 'bin':
      return true;
  }
}

/**
 * The notes of a view that match every search term, in display order: by due time in the
 * reminders view, else latest edited first. Ties keep map order.
 */
export function queryNotes(view: ViewSpec, search: string): NoteRecord[] {
  const terms = searchTerms(search);
  const searching = terms.length > 0;
  const wantBinned = view.kind === 'bin';
  const found: NoteRecord[] = [];
  for (const note of noteMap.values()) {
    if (isBinned(note) !== wantBinned) continue;
    if (searching) {
      const text = note.preview.search;
      if (!terms.every((term) => text.includes(term))) continue;
    }
    if (inView(note, view, searching)) found.push(note);
  }
  if (view.kind === 'reminders') return sortedBy(found, reminderTime);
  return sortedBy(found, (note) => -note.edited);
}

/** The notes ordered by a numeric key, smallest first; the sort is stable, so ties keep order. */
function sortedBy(notes: NoteRecord[], keyOf: (note: NoteRecord) => number): NoteRecord[] {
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
    for (const tag of tagsOf(note)) if (typeof tag === 'string') tags.add(tag);
  }
  return [...tags].sort(collator.compare);
}

/** Every notebook not marked deleted, shared ones included, by name in locale order. */
export function listNotebooks(): NotebookRecord[] {
  const nameOf = (notebook: NotebookRecord): string => {
    const name = fieldValue<unknown>(notebook.f, 'name', '');
    return typeof name === 'string' ? name : name === null ? '' : String(name);
  };
  return [...notebookMap.values()]
    .filter((notebook) => fieldValue(notebook.f, 'deleted') !== true)
    .map((notebook) => ({ notebook, name: nameOf(notebook) }))
    .sort((a, b) => collator.compare(a.name, b.name))
    .map(({ notebook }) => notebook);
}
