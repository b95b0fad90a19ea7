import { apiRequest } from '../../account';
import { invokeShell, isDesktop, listenShell } from '../../bridge';
import { flushSaves } from '../../model';
import { setCurrentUser } from '../../model/user';
import { closeStore } from '../../store/notesStore';
import { isAccount, writeCachedAccount } from './accountInfo';
import { loadStoreOf, takeEarlyRead } from './earlyRead';
import { startFrame } from '../views/frame';
import { chooseStart, type AccountOutcome } from './bootChoice';
import { newNote } from '../actions/newNote';
import { parts } from '../parts/installed';
import { showErrorScreen, showOfflineScreen, showSignInScreen } from '../views/screens';
import { showSignedOutBanner } from '../views/signedOutBanner';
import { showTooLargeNotice } from '../views/tooLargeNotice';
import { signOut } from '../actions/signOut';

async function askWhoIsSignedIn(): Promise<AccountOutcome> {
  try {
    const account = await apiRequest<unknown>('GET', '/api/me');
    // Something between us and the service (a portal page, a proxy) may answer 2xx with
    // anything: only an account starts on it, and only an account is kept for offline starts.
    if (!isAccount(account))
      return { failure: new Error('The server did not say who is signed in.') };
    writeCachedAccount(account);
    return { account };
  } catch (failure) {
    return { failure };
  }
}

async function boot(): Promise<void> {
  // Reading the notes takes longer than the service takes to answer who is signed in, so the
  // account that signed in last is read meanwhile (begun by the entry module, as early as the
  // page allows); an answer naming another account (or nobody) discards it.
  const { cached, load: early } = takeEarlyRead();
  const start = chooseStart(await askWhoIsSignedIn(), cached);
  if (start.kind !== 'client') {
    await early?.done.catch(() => undefined);
    closeStore();
    return start.kind === 'signin' ? showSignInScreen() : showOfflineScreen();
  }
  const { account } = start;
  setCurrentUser({
    sub: account.sub,
    name: account.name,
    email: account.email,
    email_verified: account.email_verified,
  });
  if (early?.sub === account.sub) {
    await early.done;
  } else {
    // Only after the early open has settled, so that its database cannot replace this one.
    await early?.done.catch(() => undefined);
    await loadStoreOf(account.sub).done;
  }
  // Saves wait 250 ms after the last change; a page that is closed or reloaded meanwhile
  // writes them now rather than losing them.
  addEventListener('pagehide', () => void flushSaves().catch(() => undefined));

  parts.sync.setSyncHandlers({
    invites: () => void parts.library.loadInvites().catch(() => undefined),
    awareness: (noteId, update) => parts.live.applyRemoteAwareness(noteId, update),
    reminder: (message) => parts.reminders.fromServer(message),
    tooLarge: showTooLargeNotice,
  });
  startFrame(signOut, () => {
    location.hash = '#/settings';
  });
  parts.reminders.startReminders();
  // The interface is usable from here on; the first sync and the invitations come when they come.
  const firstSync = parts.sync.startSync().catch(() => undefined);
  parts.library.loadInvites().catch(() => undefined);
  // Side by side: each subscription is a round trip to the shell, and until both are made a
  // shortcut pressed right after start opens nothing.
  await Promise.all([
    listenShell('quick-note', () => newNote('note')),
    listenShell('quick-list', () => newNote('list')),
  ]);
  document.addEventListener('signed-out', showSignedOutBanner, { once: true });
  // The shell waits for this from the client itself, so only its public interface carries it.
  if (isDesktop()) invokeShell('app_ready').catch(() => undefined);
  // Opening the first note then need not wait for the editor's code. After the first sync:
  // a first start's pull holds the script thread with the notes it takes in, and compiling the
  // rich-text libraries beside it would hold the pull up as long.
  void firstSync.then(() => parts.editor.preload?.());
}

/**
 * Turns the boot splash into the running client, or into the sign-in, offline or error
 * screen. It does not wait for the first sync: once the notes are in memory the library is
 * usable, online or not.
 */
export async function startClient(): Promise<void> {
  try {
    await boot();
  } catch (failure) {
    showErrorScreen(failure);
  }
}
