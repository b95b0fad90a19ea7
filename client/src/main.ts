/**
 * Entry module of the page: the style sheet, the read of the notes of the account that signed
 * in last, then the client. The read goes first because it is the longest step of a start and
 * the web view does it while the client's script is fetched and run. Until boot has decided
 * what to show, the splash of the page stays, which is also what the user sees if the client
 * fails to load.
 */
import './styles/app.css';
import './styles/editor.css';
import { startEarlyRead } from './frame/boot/earlyRead';

startEarlyRead();
void import('./client');
