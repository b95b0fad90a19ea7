import { actionSeams } from '../actions/seams';
import { libraryActions } from '../library/actions';
import { queryNotes } from '../model/query';
import { storedNotebookName } from '../model/fields';
import type { NotebookRecord } from '../model/records';
import { setNotebookField } from '../model/setters';
import { currentUser } from '../model/user';
import { promptBox } from '../ui/boxes';
import { menu, type MenuEntry } from '../ui/menu';
import { toast } from '../ui/toast';
import { defaultNotebookId, setDefaultNotebook } from './defaultNotebook';
import { deleteNotebook, leaveNotebook } from './notebookOps';

async function rename(notebook: NotebookRecord): Promise<void> {
  const name = await promptBox('Rename notebook', storedNotebookName(notebook), 'Save');
  if (name) setNotebookField(notebook, 'name', name);
}

function exportEntry(notebook: NotebookRecord): MenuEntry | false {
  const { exportNotes } = actionSeams;
  return (
    !!exportNotes && {
      label: 'Export this notebook',
      icon: 'download',
      run: () => {
        const notes = queryNotes({ kind: 'notebook', id: notebook.id }, '');
        exportNotes(notes, 'notebook', storedNotebookName(notebook)).catch((failure: unknown) =>
          toast(failure instanceof Error ? failure.message : String(failure)),
        );
      },
    }
  );
}

/** The menu's entries: the owner manages the notebook, anyone else may export or leave it. */
export function notebookEntries(notebook: NotebookRecord): (MenuEntry | '-')[] {
  const entries: (MenuEntry | '-' | false)[] =
    notebook.owner === currentUser.sub
      ? ownerEntries(notebook)
      : [
          exportEntry(notebook),
          {
            label: 'Leave this notebook',
            icon: 'signout',
            danger: true,
            run: () => void leaveNotebook(notebook),
          },
        ];
  return entries.filter((entry): entry is MenuEntry | '-' => entry !== false);
}

function ownerEntries(notebook: NotebookRecord): (MenuEntry | '-' | false)[] {
  const { shareNotebook } = libraryActions;
  const isDefault = defaultNotebookId() === notebook.id;
  return [
    { label: 'Rename', icon: 'edit', run: () => void rename(notebook) },
    !!shareNotebook && { label: 'Share', icon: 'people', run: () => shareNotebook(notebook) },
    {
      label: isDefault ? 'Stop using as default' : 'New notes go here by default',
      icon: 'check',
      checked: isDefault,
      run: () => setDefaultNotebook(isDefault ? null : notebook.id),
    },
    exportEntry(notebook),
    '-',
    {
      label: 'Delete notebook',
      icon: 'bin',
      danger: true,
      run: () => void deleteNotebook(notebook),
    },
  ];
}

/** Opens the notebook's menu beside the anchor. */
export function notebookMenu(anchor: HTMLElement, notebook: NotebookRecord): void {
  menu(anchor, notebookEntries(notebook));
}
