/**
 * Entry module of the page: the style sheet, then the boot. Until boot has decided what to
 * show, the splash of the page stays, which is also what the user sees if this module fails
 * to load.
 */
import './styles/app.css';
import './styles/editor.css';
import { failureMessage } from './account/failureMessage';
import { installNoteActions } from './actions';
import { takeoutHost } from './buildSettings';
import {
  installSettingsSeams,
  loadSettings,
  shareNote,
  shareNotebook,
  showHistory,
} from './dialogs';
import { installNoteActions as installEditorActions } from './editor/noteActions';
import { openEditor, openEditorId } from './editor/panel';
import { installLibrary, installParts, registerServiceWorker, startClient } from './frame';
import { exportNotes, loadEnexImporter, loadKeepImporter } from './io';
import { installLibraryActions, libraryList } from './library';
import { enableNotifications, reminderScheduler } from './reminders';
import { drawSidebar } from './sidebar';
import { liveChannel, syncEngine } from './sync';
import { toast } from './ui';

// The parts that have landed take the place of their stand-ins before boot drives them.
installParts({
  sync: syncEngine,
  live: liveChannel,
  reminders: reminderScheduler,
  editor: { openEditor, openEditorId },
  settings: loadSettings,
});
installLibrary({ ...libraryList, drawSidebar });
installNoteActions({ enableNotifications, exportNotes, showHistory });
installLibraryActions({
  shareNotebook: (notebook) =>
    void shareNotebook(notebook).catch((failure) => toast(failureMessage(failure))),
});
installEditorActions({ openShare: shareNote });
installSettingsSeams({
  enableNotifications,
  exportNotes,
  loadEnexImporter,
  loadKeepImporter,
  keepExportHost: takeoutHost,
});
registerServiceWorker();
void startClient();
