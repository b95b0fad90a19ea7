/**
 * Entry module of the page: the style sheet, then the boot. Until boot has decided what to
 * show, the splash of the page stays, which is also what the user sees if this module fails
 * to load.
 */
import './styles/app.css';
import { notesOrigin } from './buildSettings';
import { registerServiceWorker, startClient } from './shell';

// Marks that the entry module ran (the start-up checks of the desktop program wait for it).
const app = document.getElementById('app');
if (app) app.dataset['server'] = notesOrigin;

registerServiceWorker();
void startClient();
