/**
 * Entry module of the page: the style sheet, then the boot. Until boot has decided what to
 * show, the splash of the page stays, which is also what the user sees if this module fails
 * to load.
 */
import './styles/app.css';
import './styles/editor.css';
import { notesOrigin } from './buildSettings';
import { openEditor, openEditorId } from './editor/panel';
import { installParts, registerServiceWorker, startClient } from './frame';
import { liveChannel, syncEngine } from './sync';

// Marks that the entry module ran (the start-up checks of the desktop program wait for it).
const app = document.getElementById('app');
if (app) app.dataset['server'] = notesOrigin;

// The parts that have landed take the place of their stand-ins before boot drives them.
installParts({ sync: syncEngine, live: liveChannel, editor: { openEditor, openEditorId } });
registerServiceWorker();
void startClient();
