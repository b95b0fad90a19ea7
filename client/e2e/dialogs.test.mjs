/**
 * Settings and sharing in Chromium against the local notes service, with two people and two
 * devices: the storage figures and sessions, signing out another session, inviting, accepting,
 * changing a role, removing someone and leaving, and putting back an earlier version; each
 * dialog's chunk loads only when it is opened.
 */
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import {
  BASE_URL,
  newDevice,
  newPerson,
  signInOnWeb,
  until,
  useBrowser,
  waitForCount,
} from './harness.mjs';
import { otherDevice, pushedNote, pushedNotebook } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();
const ENEX_FIXTURE = new URL('../src/io/testing/fixtures/enex/recipes.enex', import.meta.url)
  .pathname;
const SHOTS = process.env.E2E_SHOTS;

/** With E2E_SHOTS set to a folder, the page in both themes is written there to be looked at. */
async function shots(page, name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.screenshot({ path: join(SHOTS, `${name}-${scheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

/** Another device of the person: a signed-in page of its own, closed by `close`. */
async function secondDevice(person) {
  const context = await newDevice(browser());
  const page = await context.newPage();
  await signInOnWeb(page, person);
  return { context, page, close: () => context.close() };
}

async function push(context, { notes = [], notebooks = [] }) {
  const response = await context.request.post(`${BASE_URL}/api/sync`, {
    data: { notebooks, notes },
  });
  assert.equal(response.ok(), true, await response.text());
  const reply = await response.json();
  assert.deepEqual(reply.errors, []);
}

/** The script chunks the page has asked for, by their chunk name. */
function chunkRequests(page) {
  const names = [];
  page.on('request', (request) => {
    const match = /\/assets\/([\w-]+?)-[\w-]{8}\.js$/.exec(new URL(request.url()).pathname);
    if (match) names.push(match[1]);
  });
  return names;
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Your account' }).click();
  await page.getByRole('menuitem', { name: 'Settings, import and export' }).click();
  const settings = page.locator('dialog.settings[open]');
  await settings.waitFor();
  return settings;
}

const panel = (page) => page.locator('.editor-panel');
const prose = (page) => page.locator('.editor-panel .ProseMirror');

/** Opens the note's editor from its card. */
async function openCard(page, id) {
  await page.locator(`.card[data-id="${id}"]`).click({ position: { x: 12, y: 12 } });
  await prose(page).waitFor();
}

/** Opens the share dialog from the editor's tool, once the service knows the note. */
async function shareFromEditor(page) {
  const dialog = page.locator('dialog.share[open]');
  const notYet = page.locator('.toast', { hasText: 'Sharing works once the note has synced.' });
  await until(async () => {
    await panel(page).getByRole('button', { name: 'Share', exact: true }).click();
    // Either the dialog opens or, before the note has synced, the toast says so.
    await dialog.or(notYet).first().waitFor();
    if (await dialog.isVisible()) return true;
    await notYet.getByRole('button', { name: 'Close' }).click();
    return false;
  }, 'the share dialog');
  return dialog;
}

async function closeDialog(dialog) {
  await dialog.locator('.dlg-head').getByRole('button', { name: 'Close' }).click();
  await dialog.waitFor({ state: 'detached' });
}

async function acceptInvitation(page, title) {
  await page
    .locator('.main .banner', { hasText: title })
    .getByRole('button', { name: 'Accept' })
    .click();
}

describe('the Settings dialog', () => {
  it('shows the storage figures and the sessions, and signs out another session', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      const requested = chunkRequests(page);
      await signInOnWeb(page, person);
      const other = await secondDevice(person);
      try {
        await push(other.context, { notes: [pushedNote({ title: 'Groceries', text: ['milk'] })] });
        assert.equal(requested.includes('settings'), false);

        const settings = await openSettings(page);
        assert.equal(requested.filter((name) => name === 'settings').length, 1);
        const me = await (await page.request.get(`${BASE_URL}/api/me`)).json();
        const account = settings.locator('.account-info');
        await account.locator('progress.storage').waitFor();
        assert.match(
          await account.textContent(),
          new RegExp(
            `^${person.name}${person.email.replace(/[.]/g, '\\.')}1 note · files use 0 B of [\\d.]+ [KMG]?B \\(up to [\\d.]+ [KMG]?B each\\)$`,
          ),
        );
        assert.equal(
          await account.locator('progress.storage').getAttribute('max'),
          String(me.limit),
        );

        const sessions = settings.locator('.session');
        await waitForCount(sessions, 2);
        const labels = await sessions.locator('.grow > div:first-child').allTextContents();
        assert.equal(labels.filter((label) => label.endsWith(' (this one)')).length, 1);
        assert.equal(await sessions.getByRole('button', { name: 'Sign out' }).count(), 1);
        await shots(page, 'settings');
        await sessions.getByRole('button', { name: 'Sign out' }).click();
        // The toast shows above the dialog and takes clicks.
        const told = settings.locator('.toast', { hasText: 'Signed out there' });
        await told.waitFor();
        await waitForCount(sessions, 1);
        await told.getByRole('button', { name: 'Close' }).click();
        await waitForCount(settings.locator('.toast'), 0);

        await other.page.getByRole('button', { name: 'Synced' }).click();
        await other.page
          .getByRole('button', { name: 'Signed out: sign in again to sync' })
          .waitFor();
        await other.page
          .getByText("You've been signed out on this device.", { exact: false })
          .waitFor();

        await settings.locator('.dlg-head').getByRole('button', { name: 'Close' }).click();
        await page.waitForFunction(() => location.hash !== '#/settings');
      } finally {
        await other.close();
      }
    }));

  it('opens the cookie settings above itself from its Cookies link, once, and gets the focus back', () =>
    onDevice(async (_context, page) => {
      await signInOnWeb(page, newPerson());
      const settings = await openSettings(page);
      const link = settings.getByRole('link', { name: 'Cookies' });
      await link.click();
      const view = page.getByRole('dialog', { name: 'Cookie settings for all Marlix sites' });
      await view.waitFor();
      assert.equal(await page.locator('.qcb-modal').count(), 1);
      // Usable above Settings: its button takes the click.
      await view.getByRole('button', { name: 'Save for all Marlix sites' }).click();
      await view.waitFor({ state: 'detached' });
      assert.equal(await link.evaluate((element) => element === document.activeElement), true);
      assert.equal(await settings.isVisible(), true);
      assert.match(page.url(), /#\/settings$/);
    }));

  it('imports the same Evernote file twice, and the notes show in the list', () =>
    onDevice(async (_context, page) => {
      await signInOnWeb(page, newPerson());
      const settings = await openSettings(page);
      const picker = settings.locator('input[type="file"][accept=".enex"]');
      const output = settings.locator('.import-out');
      for (const round of [1, 2]) {
        await picker.setInputFiles(ENEX_FIXTURE);
        // The choice empties the area at once; the line comes when the import has ended.
        await output.locator('.good').waitFor();
        await waitForCount(page.locator('.main .card[aria-label="Soup"]'), round);
        assert.equal(
          await output.locator('.good').textContent(),
          " Imported 2 notes and 2 files. They sync to your other devices when you're online.",
        );
      }
      assert.equal(await page.locator('.main .card[aria-label="Pancakes"]').count(), 2);
    }));
});

describe('sharing a notebook', () => {
  it('invites by e-mail, is accepted, turns the guest into a viewer and removes them', () =>
    onDevice(async (context, page) => {
      const host = newPerson('Host');
      const requested = chunkRequests(page);
      await signInOnWeb(page, host);
      const guest = newPerson('Guest');
      const guestDevice = await secondDevice(guest);
      try {
        const notebookId = randomUUID();
        const note = pushedNote({ title: 'Flights', text: ['Friday 9:40'], notebook: notebookId });
        await push(context, { notebooks: [pushedNotebook(notebookId, 'Trips')], notes: [note] });
        // Pushed by this very session, so no live message comes: a reload syncs it in.
        await page.goto(`/#/notebook/${notebookId}`);
        await page.reload();
        await page.locator(`.card[data-id="${note.id}"]`).waitFor();
        assert.equal(requested.includes('share'), false);

        await page.locator('.main-head').getByRole('button', { name: 'Share' }).click();
        const share = page.locator('dialog.share[open]');
        await share.getByRole('heading', { name: 'Share "Trips"' }).waitFor();
        assert.equal(requested.filter((name) => name === 'share').length, 1);
        const address = share.getByRole('textbox', { name: 'Email address' });
        await page.waitForFunction(() => document.activeElement?.getAttribute('type') === 'email');
        await address.fill(guest.email);
        await share.getByRole('button', { name: 'Invite' }).click();
        await share.locator('.toast', { hasText: `Invitation sent to ${guest.email}` }).waitFor();
        await share
          .locator('.person.pending', {
            hasText: 'Invited · can edit · waiting for them to accept',
          })
          .waitFor();

        const banner = guestDevice.page.locator('.main .banner', { hasText: 'Trips' });
        await banner.getByRole('button', { name: 'Accept' }).click();
        const guestCard = guestDevice.page.locator(`.card[data-id="${note.id}"]`);
        await guestCard.waitFor();
        assert.equal(await guestCard.locator('.chip', { hasText: 'View only' }).count(), 0);

        // The host's list of people follows once the dialog is opened again.
        await share.locator('.dlg-head').getByRole('button', { name: 'Close' }).click();
        await page.locator('.main-head').getByRole('button', { name: 'Share' }).click();
        const role = share.getByRole('combobox', { name: `What ${guest.name} can do` });
        await role.waitFor();
        assert.equal(await role.inputValue(), 'editor');
        await shots(page, 'share');
        await role.selectOption('viewer');
        await guestCard.locator('.chip', { hasText: 'View only' }).waitFor();

        await share.getByRole('button', { name: `Remove ${guest.name}` }).click();
        await waitForCount(share.getByRole('combobox', { name: `What ${guest.name} can do` }), 0);
        await waitForCount(guestCard, 0);
      } finally {
        await guestDevice.close();
      }
    }));
});

describe('sharing a note from its editor', () => {
  it('invites, is accepted, makes the guest a viewer, removes them, and the guest leaves', () =>
    onDevice(async (context, page) => {
      const host = newPerson('Host');
      await signInOnWeb(page, host);
      const guest = newPerson('Guest');
      const guestDevice = await secondDevice(guest);
      const other = await otherDevice(browser(), host);
      try {
        const note = pushedNote({ title: 'Team plans', text: ['Offsite in May'] });
        await other.push({ notes: [note] });
        await page.locator(`.card[data-id="${note.id}"]`).waitFor();
        await openCard(page, note.id);

        let share = await shareFromEditor(page);
        await share.getByRole('heading', { name: 'Share "Team plans"' }).waitFor();
        await share.getByRole('textbox', { name: 'Email address' }).fill(guest.email);
        await share.getByRole('button', { name: 'Invite' }).click();
        const sent = share.locator('.toast', { hasText: `Invitation sent to ${guest.email}` });
        await sent.getByRole('button', { name: 'Close' }).click();
        await sent.waitFor({ state: 'detached' });

        await acceptInvitation(guestDevice.page, 'Team plans');
        await guestDevice.page.locator(`.card[data-id="${note.id}"]`).waitFor();
        await openCard(guestDevice.page, note.id);
        assert.equal(await prose(guestDevice.page).getAttribute('contenteditable'), 'true');

        await closeDialog(share);
        share = await shareFromEditor(page);
        const role = share.getByRole('combobox', { name: `What ${guest.name} can do` });
        assert.equal(await role.inputValue(), 'editor');
        await role.selectOption('viewer');
        // The guest's open editor turns read-only at once, and so does their card.
        await guestDevice.page.locator('.ed-meta .chip', { hasText: 'View only' }).waitFor();
        assert.equal(await prose(guestDevice.page).getAttribute('contenteditable'), 'false');
        await panel(guestDevice.page).getByRole('button', { name: 'Close', exact: true }).click();
        const guestCard = guestDevice.page.locator(`.card[data-id="${note.id}"]`);
        await guestCard.locator('.chip', { hasText: 'View only' }).waitFor();
        await openCard(guestDevice.page, note.id);
        assert.equal(await prose(guestDevice.page).getAttribute('contenteditable'), 'false');

        await share.getByRole('button', { name: `Remove ${guest.name}` }).click();
        await waitForCount(share.getByRole('combobox', { name: `What ${guest.name} can do` }), 0);
        await waitForCount(guestDevice.page.locator(`.card[data-id="${note.id}"]`), 0);

        // Invited again, the guest leaves from the note's own share dialog.
        await share.getByRole('textbox', { name: 'Email address' }).fill(guest.email);
        await share.getByRole('button', { name: 'Invite' }).click();
        await share.locator('.person.pending').waitFor();
        await acceptInvitation(guestDevice.page, 'Team plans');
        await guestDevice.page.locator(`.card[data-id="${note.id}"]`).waitFor();
        await openCard(guestDevice.page, note.id);
        const guestShare = await shareFromEditor(guestDevice.page);
        assert.equal(await guestShare.locator('form.share-form').isHidden(), true);
        await shots(guestDevice.page, 'share-member');
        await guestShare.getByRole('button', { name: 'Leave' }).click();
        await waitForCount(guestDevice.page.locator(`.card[data-id="${note.id}"]`), 0);

        await closeDialog(share);
        share = await shareFromEditor(page);
        await share.locator('.person').first().waitFor();
        await until(async () => (await share.locator('.person').count()) === 1, 'only the owner');
      } finally {
        await other.close();
        await guestDevice.close();
      }
    }));
});

describe('earlier versions', () => {
  it('puts back an earlier version, which the other device then has', () =>
    onDevice(async (context, page) => {
      const person = newPerson();
      const requested = chunkRequests(page);
      await signInOnWeb(page, person);
      const other = await otherDevice(browser(), person);
      try {
        const note = pushedNote({ title: 'Plan A', text: ['first draft'] });
        await other.push({ notes: [note] });
        const card = page.locator(`.card[data-id="${note.id}"]`);
        await card.waitFor();

        // The service keeps one version a day, the day's last state: this morning's version is
        // kept here and offered below as the version of the day before.
        const history = `${BASE_URL}/api/notes/${note.id}/history`;
        const [morning] = await (await page.request.get(history)).json();
        const { data } = await (await page.request.get(`${history}/${morning.id}`)).json();

        await openCard(page, note.id);
        await page.locator('.editor-panel .ed-title').fill('Plan B');
        await panel(page).getByRole('button', { name: 'Close', exact: true }).click();
        await until(
          async () => (await other.document(note.id)).getText('title').toString() === 'Plan B',
          'the new title on the service',
        );

        const yesterday = new Date(Date.now() - 86_400_000).toISOString();
        await context.route(history, async (route) => {
          const today = await (await route.fetch()).json();
          await route.fulfill({ json: [...today, { id: 'yesterday', at: yesterday }] });
        });
        await context.route(`${history}/yesterday`, (route) => route.fulfill({ json: { data } }));

        await card.hover();
        await card.getByRole('button', { name: 'More' }).click();
        assert.equal(requested.includes('history'), false);
        await page.getByRole('menuitem', { name: 'Earlier versions' }).click();
        const dialog = page.locator('dialog[open]', { hasText: 'Earlier versions of "Plan B"' });
        const versions = dialog.locator('.version');
        await waitForCount(versions, 2);
        assert.equal(requested.filter((name) => name === 'history').length, 1);
        await versions.nth(1).click();
        await dialog.locator('.version-preview h3', { hasText: 'Plan A' }).waitFor();
        assert.equal(await dialog.locator('.version-text').textContent(), 'first draft');
        await shots(page, 'history');
        await dialog.getByRole('button', { name: 'Put this version back' }).click();
        await page.locator('dialog[open]').getByRole('button', { name: 'Put it back' }).click();
        await page.locator('.toast', { hasText: 'Version put back' }).waitFor();
        await card.locator('.card-title', { hasText: 'Plan A' }).waitFor();
        await until(
          async () => (await other.document(note.id)).getText('title').toString() === 'Plan A',
          'the version on the other device',
        );
      } finally {
        await other.close();
      }
    }));
});
