/** The value of a note's shared field "reminder"; null when the note has none. */
export interface ReminderValue {
  /** ISO 8601 time, kept exactly as written (the picker writes UTC with milliseconds). */
  at: string;
  /** "none", "daily", "weekly", "monthly" or "yearly": carried and shown, never acted on here. */
  repeat: string;
}

export const REMINDER_BODY = 'Reminder from Marlix Notes';

/** Names one occurrence of a reminder: the note and the time text as stored or as sent. */
export function reminderKey(noteId: string, at: string): string {
  return `${noteId}@${at}`;
}

/** The due time in ms, or null for a time that does not parse (never "due at once"). */
export function dueTime(at: unknown): number | null {
  if (typeof at !== 'string') return null;
  const due = Date.parse(at);
  return Number.isNaN(due) ? null : due;
}
