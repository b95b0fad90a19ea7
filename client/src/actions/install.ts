/**
 * Puts the note actions and the sidebar's operations where the list, its cards and the editor
 * panel call them.
 */
import { installNoteActions as installEditorActions } from '../editor/noteActions';
import { installLibraryActions } from '../library/actions';
import { emptyBin } from '../sidebar/emptyBin';
import { notebookMenu } from '../sidebar/notebookMenu';
import { colourMenu } from './colourMenu';
import { noteMoreMenu } from './moreMenu';
import { notebookPicker } from './notebookPicker';
import { reminderPicker } from './reminderPicker';
import { installActionSeams, type ActionSeams } from './seams';
import { tagPicker } from './tagPicker';

/** Installs the actions, with the modules of other parts that have landed. */
export function installNoteActions(seams: ActionSeams = {}): void {
  installActionSeams(seams);
  installLibraryActions({
    reminderPicker: (note, anchor) => reminderPicker(anchor, note),
    colourMenu: (note, anchor) => colourMenu(anchor, note),
    noteMoreMenu: (note, anchor) => noteMoreMenu(anchor, note),
    notebookMenu: (notebook, anchor) => notebookMenu(anchor, notebook),
    emptyBin: () => void emptyBin(),
  });
  installEditorActions({
    reminderPicker: (anchor, note) => reminderPicker(anchor, note),
    colourMenu,
    notebookPicker,
    tagPicker,
    noteMoreMenu,
  });
}
