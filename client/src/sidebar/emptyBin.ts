import { apiRequest } from '../account/apiRequest';
import { ApiError } from '../account/apiError';
import { deleteNoteLocally } from '../model/deleteNote';
import { queryNotes, type ViewSpec } from '../model/query';
import type { NoteRecord } from '../model/records';
import { currentUser } from '../model/user';
import { confirmBox } from '../ui/boxes';
import { toast } from '../ui/toast';
import { ownNoteStillIn } from './ownNoteStillIn';
import { emptyBinKept, emptyBinQuestion } from './texts';

/**
 * Deletes the note on the service; true when it is gone there: deleted now, never sent, or
 * already unknown to the service (404). Anything else (no answer, a refusal, a server fault)
 * leaves it there, and so it must stay here too, or it would linger on the user's other devices
 * while this one says it is gone.
 */
async function deletedOnService(note: NoteRecord): Promise<boolean> {
  if (!note.known) return true;
  try {
    await apiRequest('DELETE', `/api/notes/${encodeURIComponent(note.id)}`);
    return true;
  } catch (failure) {
    return failure instanceof ApiError && failure.status === 404;
  }
}

const BIN: ViewSpec = { kind: 'bin' };

/**
 * After asking, deletes for good the user's own notes in the bin; others' notes stay, and so does a
 * note that has left the bin by the time its turn comes.
 */
export async function emptyBin(): Promise<void> {
  const notes = queryNotes(BIN, '').filter((note) => note.owner === currentUser.sub);
  if (!(await confirmBox(emptyBinQuestion(notes.length), 'Empty the bin', true))) return;
  let kept = 0;
  for (const { id } of notes) {
    const note = ownNoteStillIn(id, BIN);
    if (!note) continue;
    if (await deletedOnService(note)) await deleteNoteLocally(id);
    else kept += 1;
  }
  if (kept > 0) toast(emptyBinKept(kept));
}
