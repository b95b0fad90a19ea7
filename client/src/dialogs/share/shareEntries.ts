import { displayTitle } from '../../model/display';
import type { NoteRecord, NotebookRecord } from '../../model/records';
import { storedNotebookName } from '../../model/fields';
import type { DialogKit } from '../kit';
import { shareDialog } from './shareDialog';

/** Something the notes service does not know yet cannot be shared: say so and sync it there. */
function notYetKnown(kit: DialogKit, text: string): void {
  kit.ui.toast(text);
  void kit.runSync();
}

export function shareNote(kit: DialogKit, note: NoteRecord): void {
  if (!note.known) {
    notYetKnown(kit, "Sharing works once the note has synced. Check you're online.");
    return;
  }
  shareDialog(kit, 'note', note.id, displayTitle(note));
}

export function shareNotebook(kit: DialogKit, notebook: NotebookRecord): void {
  if (!notebook.known) {
    notYetKnown(kit, "Sharing works once the notebook has synced. Check you're online.");
    return;
  }
  shareDialog(kit, 'notebook', notebook.id, storedNotebookName(notebook) || 'Notebook');
}
