/**
 * Entry module of the page: the style sheet, then the boot. Until boot has decided what to
 * show, the splash of the page stays, which is also what the user sees if this module fails
 * to load.
 */
import './styles/app.css';
import './styles/editor.css';
import { openEditor, openEditorId } from './editor/panel';
import { installLibrary, installParts, registerServiceWorker, startClient } from './frame';
import { libraryList } from './library';
import { reminderScheduler } from './reminders';
import { liveChannel, syncEngine } from './sync';

// The parts that have landed take the place of their stand-ins before boot drives them.
installParts({
  sync: syncEngine,
  live: liveChannel,
  reminders: reminderScheduler,
  editor: { openEditor, openEditorId },
});
installLibrary(libraryList);
registerServiceWorker();
void startClient();
