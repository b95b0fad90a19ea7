import type { NotebookRecord } from '../model/records';
import { setNoteField } from '../model/setters';
import { noteMap } from '../store/workingSet';
import { toast } from '../ui/toast';
import { notebookName } from './notebookName';
import { movedTo, NOT_OWNER_MOVE } from './texts';

/** A card dropped on "Notes": the owner's note leaves its notebook; anyone else's stays. */
export function dropOnNotes(noteId: string): void {
  const note = noteMap.get(noteId);
  if (note?.role === 'owner') setNoteField(note, 'notebook', null);
}

/** A card dropped on a notebook the user may add to: only the note's owner moves it. */
export function dropOnNotebook(notebook: NotebookRecord, noteId: string): void {
  const note = noteMap.get(noteId);
  if (!note) return;
  if (note.role !== 'owner') {
    toast(NOT_OWNER_MOVE);
    return;
  }
  setNoteField(note, 'notebook', notebook.id);
  toast(movedTo(notebookName(notebook)));
}
