/** The web build signs in through the notes service's own account pages; the library frame. */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  chooseAccount,
  expectFocused,
  expectLibrary,
  heading,
  localItem,
  newPerson,
  signInOnWeb,
  useBrowser,
  waitForCount,
} from './harness.mjs';

const { onDevice } = useBrowser();

describe('signing in on the web', () => {
  it('goes through the account page, comes back signed in and stays so after a reload', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      await page.goto('/');
      await heading(page, 'Your notes, everywhere').waitFor();
      await page.getByRole('button', { name: 'Sign in with Marlix ID' }).click();
      await page.waitForURL(/\/auth\/login\?return=/);
      await chooseAccount(page, person);
      await expectLibrary(page, person);
      assert.equal(await heading(page, 'Notes').count(), 1);
      assert.equal(
        JSON.parse((await localItem(page, 'marlix-notes-me')) ?? '{}').name,
        person.name,
      );

      await page.reload();
      await expectLibrary(page, person);
    }));

  it('offers the account-creation page from "Create a free Marlix ID"', () =>
    onDevice(async (_context, page) => {
      await page.goto('/');
      await page.getByRole('button', { name: 'Create a free Marlix ID' }).click();
      await page.waitForURL(/\/auth\/signup$/);
      await heading(page, 'Create a Marlix ID').waitFor();
    }));
});

describe('the library frame', () => {
  it('"#/new" leaves no entry behind that would make a second note on going back', () =>
    onDevice(async (_context, page) => {
      await signInOnWeb(page, newPerson());
      const cards = page.locator('.main .card');
      await page.evaluate(() => (location.hash = '#/new'));
      // The new note opens in the editor; a title keeps it when the panel closes.
      await expectFocused(page.locator('.editor-panel .ed-title'));
      await page.keyboard.type('Kept');
      await page.keyboard.press('Escape');
      await waitForCount(cards, 1);
      await page.waitForFunction(() => location.hash === '#/notes');
      await page.goBack();
      await page.waitForTimeout(300);
      assert.equal(await cards.count(), 1);
    }));

  it('"/" goes to the search box, where "c" is only a letter', () =>
    onDevice(async (_context, page) => {
      await signInOnWeb(page, newPerson());
      await page.locator('main.main').click({ position: { x: 5, y: 5 } });
      await page.keyboard.press('/');
      await page.keyboard.type('cl');
      assert.equal(
        await page.getByRole('searchbox', { name: 'Search your notes' }).inputValue(),
        'cl',
      );
      assert.equal(await page.locator('.main .card').count(), 0);
    }));
});
