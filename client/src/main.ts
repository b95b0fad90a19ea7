/**
 * Entry module of the page. Boot replaces the splash inside #app once it has loaded the
 * signed-in account; until then the splash stays, which is also what the user sees if this
 * module fails to load.
 */
import { notesOrigin } from './buildSettings';

const app = document.getElementById('app');
if (app) app.dataset['server'] = notesOrigin;
