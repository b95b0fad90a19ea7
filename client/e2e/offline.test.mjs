/** Starts of the web build when the notes service cannot be reached or refuses. */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  BASE_URL,
  cutService,
  expectLibrary,
  heading,
  newPerson,
  signInOnWeb,
  typeNewNotes,
  useBrowser,
  waitForStoredNotes,
} from './harness.mjs';

const { onDevice } = useBrowser();

describe('starting without the notes service', () => {
  it('starts on the cached account with its notes when the service cannot be reached', () =>
    onDevice(async (context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      await typeNewNotes(page, 2);
      // Notes are written a moment after their last change; a reload sooner would lose them.
      await waitForStoredNotes(page, 2);

      await cutService(context);
      await page.reload();
      await expectLibrary(page, person);
      assert.equal(await page.locator('.main .card').count(), 2);
    }));

  it('shows "You\'re offline" on a first start and reloads by itself once back online', () =>
    onDevice(async (context, page) => {
      await cutService(context);
      await page.goto('/');
      await heading(page, "You're offline").waitFor();
      await page
        .getByText('Marlix Notes needs a connection the first time you use it on this device.', {
          exact: false,
        })
        .waitFor();
      await page.getByRole('button', { name: 'Try again' }).waitFor();

      await context.unrouteAll();
      await context.setOffline(true);
      await context.setOffline(false);
      // The reload reaches the service this time, which has nobody signed in on this device.
      await heading(page, 'Your notes, everywhere').waitFor();
    }));

  for (const { cached, expect } of [
    { cached: false, expect: 'the offline screen' },
    { cached: true, expect: 'the cached account' },
  ]) {
    it(`takes a 500 from "/api/me" like no connection: ${expect}`, () =>
      onDevice(async (context, page) => {
        const person = newPerson();
        if (cached) await signInOnWeb(page, person);
        await context.route(`${BASE_URL}/api/me`, (route) =>
          route.fulfill({
            status: 500,
            contentType: 'application/json',
            body: '{"error":"boom"}',
          }),
        );
        await page.goto('/');
        if (cached) await expectLibrary(page, person);
        else await heading(page, "You're offline").waitFor();
      }));
  }

  it('shows the sign-in screen on a 401 even with a cached account', () =>
    onDevice(async (context, page) => {
      await signInOnWeb(page, newPerson());
      await context.clearCookies();
      await page.reload();
      await heading(page, 'Your notes, everywhere').waitFor();
    }));

  it('shows "offline" on the sync button when started on the cached account', () =>
    onDevice(async (context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      await cutService(context);
      await page.reload();
      await expectLibrary(page, person);
      const sync = page.locator('button.sync[data-state="offline"]');
      await sync.waitFor();
      assert.equal(
        await sync.getAttribute('title'),
        "Offline: changes are kept on this device and sync when you're back online",
      );
    }));
});
