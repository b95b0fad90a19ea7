/**
 * The client, loaded by the entry module once it has begun reading the notes: its parts in
 * place of their stand-ins, then the boot. The editor panel and the export writers, which
 * carry the rich-text libraries, are loaded when first used.
 */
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
import { installLibrary, installParts, registerServiceWorker, startClient } from './frame';
import { lazyEditor } from './frame/parts/lazyEditor';
import type { exportNotes as ExportNotes } from './io/export/exportNotes';
import { loadEnexImporter, loadKeepImporter } from './io/importers';
import { installLibraryActions, libraryList } from './library';
import { enableNotifications, reminderScheduler } from './reminders';
import { drawSidebar } from './sidebar';
import { liveChannel, syncEngine } from './sync';
import { toast } from './ui';

const exportNotes: typeof ExportNotes = (...args) =>
  import('./io/export/exportNotes').then((module) => module.exportNotes(...args));

// The parts that have landed take the place of their stand-ins before boot drives them.
installParts({
  sync: syncEngine,
  live: liveChannel,
  reminders: reminderScheduler,
  editor: lazyEditor(
    () => import('./editor/panel'),
    (failure) => toast(failureMessage(failure)),
  ),
  settings: loadSettings,
});
installLibrary({ ...libraryList, drawSidebar });
installNoteActions({ enableNotifications, exportNotes, showHistory });
installLibraryActions({ shareNotebook: (notebook) => void shareNotebook(notebook) });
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
