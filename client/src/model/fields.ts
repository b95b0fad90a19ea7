/**
 * The one reading of a note's fields. Registers hold whatever any client wrote; every view, the
 * editor and the exports read the fields through these, typed, so a value of the wrong type
 * reads as the field's default everywhere it is used, never as a failure of the view.
 */
import type { NoteRecord, NotebookRecord, ReminderValue } from './records';
import { fieldValue } from './registers';
import { isTrue, nonEmptyText, textsOf } from './values';

export type NoteKind = 'note' | 'list';

/** The repeats a reminder may carry, in the picker's order. */
export const REMINDER_REPEATS: readonly ReminderValue['repeat'][] = [
  'none',
  'daily',
  'weekly',
  'monthly',
  'yearly',
];

type Shared = Pick<NoteRecord, 'f'>;
type Private = Pick<NoteRecord, 'u'>;

/** "list" for a checklist; every other value, a newer client's kind included, is a note. */
export function noteKind(note: Shared): NoteKind {
  return fieldValue(note.f, 'kind') === 'list' ? 'list' : 'note';
}

/** The colour id, as stored when it is a text (the style sheet paints unknown ones plain). */
export function noteColour(note: Shared): string {
  return nonEmptyText(fieldValue(note.f, 'colour')) ?? 'default';
}

/** The notebook's id, or null for none. */
export function noteNotebook(note: Shared): string | null {
  return nonEmptyText(fieldValue(note.f, 'notebook')) ?? null;
}

export function isBinned(note: Shared): boolean {
  return isTrue(fieldValue(note.f, 'binned'));
}

export function isPinned(note: Private): boolean {
  return isTrue(fieldValue(note.u, 'pinned'));
}

export function isArchived(note: Private): boolean {
  return isTrue(fieldValue(note.u, 'archived'));
}

/**
 * The reminder, or null when the field holds none (null or no register). Any other value is a
 * reminder the note holds: the Reminders view lists it and the picker can replace or remove it.
 * A time that is not a text reads as the empty time, which is never due and sorts last; an
 * unknown repeat reads as "none".
 */
export function noteReminder(note: Shared): ReminderValue | null {
  const value = fieldValue(note.f, 'reminder');
  if (value === null || value === undefined) return null;
  const { at, repeat } = (
    typeof value === 'object' && !Array.isArray(value) ? value : {}
  ) as Record<string, unknown>;
  return {
    at: typeof at === 'string' ? at : '',
    repeat: REMINDER_REPEATS.find((known) => known === repeat) ?? 'none',
  };
}

/** Whether the note holds a reminder, readable or not: the Reminders view lists it either way. */
export function holdsReminder(note: Shared): boolean {
  return noteReminder(note) !== null;
}

/** The reminder's time in ms, or null without one that reads as a time. */
export function reminderTime(note: Shared): number | null {
  const at = noteReminder(note)?.at;
  const time = at ? Date.parse(at) : NaN;
  return Number.isNaN(time) ? null : time;
}

/** The note's tags that are texts, in their order. */
export function noteTags(note: Private): string[] {
  return textsOf(fieldValue(note.u, 'tags'));
}

/** A notebook's name as stored when it is a text, else the empty text. */
export function storedNotebookName(notebook: Pick<NotebookRecord, 'f'>): string {
  return nonEmptyText(fieldValue(notebook.f, 'name')) ?? '';
}
