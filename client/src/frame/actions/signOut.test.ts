import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, resetPlatform } from '../../bridge/testing/platformFakes';
import { createNote } from '../../model/create';
import { setCurrentUser } from '../../model/user';
import { databaseName, openStore, putNote } from '../../store/notesStore';
import { noteMap } from '../../store/workingSet';
import { signOut } from './signOut';

const KEPT = {
  'marlix-notes-layout': 'list',
  'marlix-notes-default-notebook': 'b1',
  'marlix-notes-fired': '["n1"]',
  'marlix-notes-server': 'https://notes.test',
};

let sub = '';
let accounts = 0;
let assign: ReturnType<typeof vi.spyOn>;
let reload: ReturnType<typeof vi.spyOn>;

/** The notes service's answer to the sign-out, or no connection. */
function logoutAnswers(answer: { status: number; body: unknown } | Error) {
  const fetch = vi.fn(async () => {
    if (answer instanceof Error) throw answer;
    return new Response(JSON.stringify(answer.body), {
      status: answer.status,
      headers: { 'Content-Type': 'application/json' },
    });
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

async function databases(): Promise<string[]> {
  return (await indexedDB.databases()).map((db) => db.name ?? '');
}

/** Notes that the service already has, nothing pending. */
function syncedNote() {
  const note = createNote();
  Object.assign(note, { known: true, dirty: 0, pf: {}, pu: {} });
  return note;
}

/** Answers the question shown, with the button's label and class, by pressing `choice`. */
async function answer(choice: 'Sign out' | 'Cancel') {
  const box = await vi.waitFor(() => {
    const open = document.querySelector('dialog[open]');
    if (!open) throw new Error('no question yet');
    return open;
  });
  const buttons = [...box.querySelectorAll('button')];
  const asked = {
    text: box.querySelector('p')?.textContent,
    button: buttons.map((b) => [b.textContent, b.className]).at(-1),
  };
  buttons.find((b) => b.textContent === choice)!.click();
  return asked;
}

beforeEach(async () => {
  sub = `u-${++accounts}`;
  setCurrentUser({ sub, name: 'Ann', email: 'ann@x.test', email_verified: true });
  await openStore(sub);
  localStorage.clear();
  for (const [key, value] of Object.entries(KEPT)) localStorage.setItem(key, value);
  localStorage.setItem('marlix-notes-me', '{"sub":"u"}');
  localStorage.setItem('marlix-notes-token', 'secret');
  assign = vi.spyOn(location, 'assign').mockImplementation(() => undefined);
  reload = vi.spyOn(location, 'reload').mockImplementation(() => undefined);
});

afterEach(() => {
  noteMap.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resetPlatform();
});

describe('signOut', () => {
  it.each([
    [
      'nothing unsynced',
      0,
      'Sign out? Your notes are removed from this device (they stay safe in your account).',
      'btn',
    ],
    [
      'one note never sent',
      1,
      "1 note hasn't synced yet. If you sign out now, it will be lost. Sign out anyway?",
      'btn danger',
    ],
    [
      'two notes never sent',
      2,
      "2 notes haven't synced yet. If you sign out now, they will be lost. Sign out anyway?",
      'btn danger',
    ],
  ])('asks about %s', async (_case, unsent, text, buttonClass) => {
    await putNote(syncedNote());
    for (let i = 0; i < unsent; i++) createNote();
    logoutAnswers({ status: 200, body: { redirect: '/' } });
    const done = signOut();
    expect(await answer('Cancel')).toEqual({ text, button: ['Sign out', buttonClass] });
    await done;
  });

  it('changes nothing when cancelled', async () => {
    const fetch = logoutAnswers({ status: 200, body: { redirect: '/' } });
    const done = signOut();
    await answer('Cancel');
    await done;
    expect(fetch).not.toHaveBeenCalled();
    expect(await databases()).toContain(databaseName(sub));
    expect(localStorage.getItem('marlix-notes-me')).not.toBeNull();
    expect(localStorage.getItem('marlix-notes-token')).toBe('secret');
    expect(assign).not.toHaveBeenCalled();
  });

  it.each([
    ['the web, told where to go', false, { status: 200, body: { redirect: '/bye' } }, '/bye'],
    ['the web, told nothing useful', false, { status: 200, body: { redirect: 7 } }, '/'],
    ['the web, refused', false, { status: 500, body: {} }, '/'],
    ['the web, unreachable', false, new TypeError('Failed to fetch'), '/'],
    ['an app build', true, { status: 200, body: { redirect: '/bye' } }, null],
    ['an app build, unreachable', true, new TypeError('Failed to fetch'), null],
  ])('on %s: deletes the account here and leaves', async (_case, app, reply, goesTo) => {
    if (app) installShell();
    await putNote(syncedNote());
    const fetch = logoutAnswers(reply);
    const done = signOut();
    await answer('Sign out');
    await done;

    expect(fetch).toHaveBeenCalledWith(
      expect.stringMatching(/\/auth\/logout$/),
      expect.objectContaining({ method: 'POST' }),
    );
    expect(await databases()).not.toContain(databaseName(sub));
    expect(localStorage.getItem('marlix-notes-me')).toBeNull();
    expect(localStorage.getItem('marlix-notes-token')).toBeNull();
    for (const [key, value] of Object.entries(KEPT)) expect(localStorage.getItem(key)).toBe(value);
    if (goesTo === null) {
      expect(reload).toHaveBeenCalledTimes(1);
      expect(assign).not.toHaveBeenCalled();
    } else {
      expect(assign).toHaveBeenCalledWith(goesTo);
      expect(reload).not.toHaveBeenCalled();
    }
  });
});
