import { removeFilesOfNote, removeNote } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { notifyChange } from './changes';
import { cancelSave } from './saving';

/**
 * Removes a note from this device only: nothing is sent and no sync is scheduled. The note
 * leaves the working set at once, so a scheduled save of it writes nothing.
 */
export async function deleteNoteLocally(id: string): Promise<void> {
  noteMap.delete(id);
  cancelSave(id);
  await removeNote(id);
  await removeFilesOfNote(id);
  notifyChange({ all: true });
}
