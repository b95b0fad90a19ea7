import { inViewNow, type ViewSpec } from '../model/query';
import type { NoteRecord } from '../model/records';
import { currentUser } from '../model/user';
import { noteMap } from '../store/workingSet';

/**
 * The note's record as the working set holds it now, when it is still the user's own and still
 * in the view. A list taken before a question grows stale while it is open and while the notes
 * are dealt with one by one: a note restored from its card, or by another device's change, has
 * left the view and must not be acted on.
 */
export function ownNoteStillIn(id: string, view: ViewSpec): NoteRecord | undefined {
  const note = noteMap.get(id);
  return note && note.owner === currentUser.sub && inViewNow(note, view) ? note : undefined;
}
