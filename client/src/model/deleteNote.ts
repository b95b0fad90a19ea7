import { removeFilesOfNote, removeNote } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { notifyChange } from './changes';
import { cancelSave } from './saving';

/**
 * Removes a note from this device only: nothing is sent and no sync is scheduled. The note
 * leaves the working set at once, so a scheduled save of it writes nothing, and is named as
 * gone at once: what is kept over the working set must not count it while its stored copy and
 * files are removed, nor after a removal that failed.
 */
export async function deleteNoteLocally(id: string): Promise<void> {
  noteMap.delete(id);
  cancelSave(id);
  notifyChange({ note: id });
  try {
    await removeNote(id);
    await removeFilesOfNote(id);
  } finally {
    notifyChange({ all: true });
  }
}
