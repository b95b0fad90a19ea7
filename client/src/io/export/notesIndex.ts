import {
  isArchived,
  isBinned,
  isPinned,
  noteColour,
  noteKind,
  noteReminder,
  noteTags,
} from '../../model/fields';
import type { NoteRecord } from '../../model/records';

/**
 * One note's entry of notes.json; the key order is the file's. The fields are read as the views
 * read them, so the file says of a note what the app shows of it.
 */
export function indexEntry(
  note: NoteRecord,
  title: string,
  file: string,
  group: string,
): Record<string, unknown> {
  return {
    id: note.id,
    title,
    file,
    notebook: group,
    kind: noteKind(note),
    colour: noteColour(note),
    tags: noteTags(note),
    pinned: isPinned(note),
    archived: isArchived(note),
    binned: isBinned(note),
    reminder: noteReminder(note),
    created: new Date(note.created).toISOString(),
    edited: new Date(note.edited).toISOString(),
  };
}
