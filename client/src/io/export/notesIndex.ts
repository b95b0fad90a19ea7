import type { NoteRecord, ReminderValue } from '../../model/records';
import { fieldValue } from '../../model/registers';

/** One note's entry of notes.json; the key order is the file's. */
export function indexEntry(
  note: NoteRecord,
  title: string,
  file: string,
  group: string,
): Record<string, unknown> {
  const tags = fieldValue<unknown>(note.u, 'tags', []);
  return {
    id: note.id,
    title,
    file,
    notebook: group,
    kind: fieldValue(note.f, 'kind', 'note'),
    colour: fieldValue(note.f, 'colour', 'default'),
    tags: Array.isArray(tags) ? tags : [],
    pinned: Boolean(fieldValue(note.u, 'pinned', false)),
    archived: Boolean(fieldValue(note.u, 'archived', false)),
    binned: Boolean(fieldValue(note.f, 'binned', false)),
    reminder: reminderOf(note),
    created: new Date(note.created).toISOString(),
    edited: new Date(note.edited).toISOString(),
  };
}

function reminderOf(note: NoteRecord): ReminderValue | null {
  const value = fieldValue<Partial<ReminderValue> | null>(note.f, 'reminder', null);
  if (!value || typeof value !== 'object') return null;
  return { at: value.at as string, repeat: value.repeat as ReminderValue['repeat'] };
}
