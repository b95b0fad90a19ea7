import type { NoteRecord } from '../model/records';
import { listNotebooks } from '../model/query';
import { noteNotebook } from '../model/fields';
import { setNoteField } from '../model/setters';
import { currentUser } from '../model/user';
import { menu, type MenuEntry } from '../ui/menu';
import { toast } from '../ui/toast';
import { newNotebook } from '../sidebar/newNotebook';
import { notebookName } from '../sidebar/notebookName';

/**
 * Opens the menu of notebooks the note can go into (those the user may add to), or refuses for
 * a note of someone else: only its owner decides where it is kept.
 */
export function notebookPicker(anchor: HTMLElement, note: NoteRecord): void {
  if (note.role !== 'owner') {
    toast("Only the note's owner can move it to another notebook.");
    return;
  }
  const current = noteNotebook(note);
  const entries: (MenuEntry | '-')[] = [
    {
      label: 'No notebook',
      icon: 'note',
      checked: current === null,
      run: () => setNoteField(note, 'notebook', null),
    },
    ...listNotebooks()
      .filter((notebook) => notebook.role !== 'viewer')
      .map((notebook): MenuEntry => ({
        label: notebookName(notebook) + (notebook.owner === currentUser.sub ? '' : ' (shared)'),
        icon: 'book',
        checked: current === notebook.id,
        run: () => setNoteField(note, 'notebook', notebook.id),
      })),
    '-',
    {
      label: 'New notebook…',
      icon: 'plus',
      run: () => {
        void newNotebook().then((made) => {
          if (made) setNoteField(note, 'notebook', made.id);
        });
      },
    },
  ];
  menu(anchor, entries);
}
