/** Deleting a notebook (its owner) and leaving one (anyone it is shared with). */
import { apiRequest } from '../account/apiRequest';
import { parts } from '../frame/parts/installed';
import { queryNotes, type ViewSpec } from '../model/query';
import type { NotebookRecord } from '../model/records';
import { setNoteField, setNotebookField } from '../model/setters';
import { currentUser } from '../model/user';
import { confirmBox } from '../ui/boxes';
import { toast } from '../ui/toast';
import { forgetDefault } from './defaultNotebook';
import { notebookName } from './notebookName';
import { ownNoteStillIn } from './ownNoteStillIn';
import { deleteNotebookQuestion, leaveNotebookQuestion } from './texts';

const messageOf = (failure: unknown): string =>
  failure instanceof Error ? failure.message : String(failure);

/**
 * After asking, bins the user's own notes of the notebook (other members' notes stay theirs,
 * and a note that left it while the question was open stays where it went), marks it deleted
 * and goes to the Notes view.
 */
export async function deleteNotebook(notebook: NotebookRecord): Promise<void> {
  const view: ViewSpec = { kind: 'notebook', id: notebook.id };
  const notes = queryNotes(view, '');
  const question = deleteNotebookQuestion(
    notebookName(notebook),
    notes.length,
    notebook.people.length > 0,
  );
  if (!(await confirmBox(question, 'Delete', true))) return;
  for (const { id } of notes) {
    const note = ownNoteStillIn(id, view);
    if (note) setNoteField(note, 'binned', true);
  }
  setNotebookField(notebook, 'deleted', true);
  forgetDefault(notebook.id);
  location.hash = '#/notes';
}

/** After asking, leaves the notebook on the service and syncs, which takes its notes away. */
export async function leaveNotebook(notebook: NotebookRecord): Promise<void> {
  const question = leaveNotebookQuestion(notebookName(notebook));
  if (!(await confirmBox(question, 'Leave', true))) return;
  try {
    await apiRequest(
      'DELETE',
      `/api/notebooks/${encodeURIComponent(notebook.id)}/share/${encodeURIComponent(currentUser.sub)}`,
    );
  } catch (failure) {
    toast(messageOf(failure));
    return;
  }
  forgetDefault(notebook.id);
  location.hash = '#/notes';
  try {
    await parts.sync.runSync();
  } catch (failure) {
    toast(messageOf(failure));
  }
}
