import { apiRequest, setToken } from '../../account';
import { isApp } from '../../bridge';
import { flushSaves } from '../../model/saving';
import { currentUser } from '../../model/user';
import { deleteStore } from '../../store/notesStore';
import { noteMap } from '../../store/workingSet';
import { confirmBox } from '../../ui/boxes';
import { forgetCachedAccount } from '../boot/accountInfo';
import { isUnsynced, signOutQuestion } from './signOutQuestion';

/** Where the service sends the page after signing out; "/" when it cannot be asked. */
async function tellService(): Promise<string> {
  try {
    const answer = await apiRequest<{ redirect?: unknown }>('POST', '/auth/logout');
    const redirect = answer?.redirect;
    return typeof redirect === 'string' && redirect !== '' ? redirect : '/';
  } catch {
    return '/';
  }
}

/**
 * Signs this device out after asking, naming the notes that would be lost. The account's local
 * database, the cached account and the token go; the layout, the default notebook, the fired
 * reminders and the server override stay.
 */
export async function signOut(): Promise<void> {
  try {
    await flushSaves();
  } catch {
    // A note that could not be written is still counted below, from memory.
  }
  let unsynced = 0;
  for (const note of noteMap.values()) if (isUnsynced(note)) unsynced++;
  const question = signOutQuestion(unsynced);
  if (!(await confirmBox(question.text, 'Sign out', question.danger))) return;

  const redirect = await tellService();
  await deleteStore(currentUser.sub);
  forgetCachedAccount();
  setToken('');
  if (isApp()) location.reload();
  else location.assign(redirect);
}
