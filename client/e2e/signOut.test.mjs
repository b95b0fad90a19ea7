/** Signing out of the web build. */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  chooseAccount,
  cutService,
  databaseNames,
  expectLibrary,
  heading,
  localItem,
  newPerson,
  signInOnWeb,
  typeNewNotes,
  useBrowser,
  waitForCount,
  waitForStoredNotes,
} from './harness.mjs';

const { onDevice } = useBrowser();

async function openSignOut(page) {
  await page.getByRole('button', { name: 'Your account' }).click();
  await page.getByRole('menuitem', { name: 'Sign out' }).click();
  return page.locator('dialog.dlg[open]');
}

describe('signing out on the web', () => {
  it('names the notes that have not synced and keeps everything when cancelled', () =>
    onDevice(async (context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      // Made while the service cannot be reached, so they cannot have synced.
      await cutService(context);
      await typeNewNotes(page, 2);
      const question = await openSignOut(page);
      await question
        .getByText(
          "2 notes haven't synced yet. If you sign out now, they will be lost. Sign out anyway?",
          { exact: true },
        )
        .waitFor();
      assert.equal(
        await question.getByRole('button', { name: 'Sign out' }).getAttribute('class'),
        'btn danger',
      );
      await question.getByRole('button', { name: 'Cancel' }).click();
      await waitForStoredNotes(page, 2);
      await page.reload();
      await expectLibrary(page, person);
      assert.equal(await page.locator('.main .card').count(), 2);
    }));

  it('removes the account from the device and keeps the layout and the server override', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      await page.getByRole('button', { name: 'List view' }).click();
      await page.evaluate(() => localStorage.setItem('marlix-notes-server', 'https://x.test'));
      const stored = await databaseNames(page);
      assert.equal(stored.length, 1);

      const question = await openSignOut(page);
      await question
        .getByText(
          'Sign out? Your notes are removed from this device (they stay safe in your account).',
          { exact: true },
        )
        .waitFor();
      assert.equal(
        await question.getByRole('button', { name: 'Sign out' }).getAttribute('class'),
        'btn',
      );
      await question.getByRole('button', { name: 'Sign out' }).click();

      await heading(page, 'Your notes, everywhere').waitFor();
      assert.equal(await localItem(page, 'marlix-notes-me'), null);
      assert.equal(await localItem(page, 'marlix-notes-layout'), 'list');
      assert.equal(await localItem(page, 'marlix-notes-server'), 'https://x.test');
      assert.deepEqual(await databaseNames(page), []);
    }));

  it('shows the signed-out banner when a sync is refused with 401, and signs in again from it', () =>
    onDevice(async (context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      await page.locator('button.sync[data-state="synced"]').waitFor();
      await typeNewNotes(page, 1);
      await waitForStoredNotes(page, 1);
      // The session ends elsewhere; the next sync run hears 401.
      await context.clearCookies();
      await page.locator('button.sync').click();
      const sync = page.locator('button.sync[data-state="error"]');
      await sync.waitFor();
      assert.equal(await sync.getAttribute('title'), 'Signed out: sign in again to sync');
      const banner = page.locator('.main > .banner.top-banner:first-child');
      await banner
        .getByText(
          "You've been signed out on this device. Your notes here are safe; sign in again to keep syncing.",
          { exact: true },
        )
        .waitFor();

      await banner.getByRole('button', { name: 'Sign in' }).click();
      await page.waitForURL(/\/auth\/login/);
      await chooseAccount(page, person);
      await expectLibrary(page, person);
      // The note made before the session ended is still here.
      await waitForCount(page.locator('.main .card'), 1);
    }));
});
