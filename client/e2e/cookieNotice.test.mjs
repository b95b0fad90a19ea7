/** The cookie notice in the web build, served by the notes service (whose host it lists). */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { BASE_URL, heading, useBrowser } from './harness.mjs';

const { onDevice } = useBrowser();
const HOST = new URL(BASE_URL).hostname;

/** Opens the page and waits until the deferred notice script has run. */
async function openPage(page) {
  await page.goto('/');
  await page.waitForFunction(() => typeof window.MarlixCookies?.open === 'function');
}

/** A link of the page's own marked as the way to the cookie settings. */
async function addSettingsLink(page) {
  await page.evaluate(() => {
    const link = document.createElement('a');
    link.href = '#/elsewhere';
    link.textContent = 'Cookie settings';
    link.setAttribute('data-cookie-settings', '');
    document.body.append(link);
  });
  return page.locator('a[data-cookie-settings]');
}

const cookiesOf = async (context) =>
  (await context.cookies()).filter((cookie) => cookie.name === 'marlix_cookies');

const focusedText = (page) =>
  page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');

describe('the cookie notice', () => {
  for (const cookie of [false, true]) {
    it(`never shows by itself (${cookie ? 'with' : 'without'} its cookie)`, () =>
      onDevice(async (context, page) => {
        if (cookie) {
          await context.addCookies([{ name: 'marlix_cookies', value: '1', url: BASE_URL }]);
        }
        await openPage(page);
        await heading(page, 'Your notes, everywhere').waitFor();
        assert.equal(await page.locator('.qcb').count(), 0);
      }));
  }

  it('opens from a marked element, lists this site second with its badge, and writes nothing', () =>
    onDevice(async (context, page) => {
      await openPage(page);
      const link = await addSettingsLink(page);
      await link.click();
      const view = page.getByRole('dialog', { name: 'Cookie settings for all Marlix sites' });
      await view.waitFor();
      // The link's own address was not followed.
      assert.equal(new URL(page.url()).hash, '');
      assert.equal(await focusedText(page), 'Cookie settings for all Marlix sites');
      const sites = await view.locator('details.qcb-site').evaluateAll((nodes) =>
        nodes.map((node) => ({
          label: node.querySelector('summary').firstChild.textContent,
          open: node.open,
          badge: node.querySelector('.qcb-here')?.textContent ?? null,
        })),
      );
      assert.deepEqual(sites.slice(0, 2), [
        { label: 'All Marlix websites and apps', open: true, badge: null },
        { label: HOST, open: true, badge: 'this site' },
      ]);
      assert.ok(sites.slice(2).every((site) => !site.open && site.badge === null));
      assert.ok(await view.locator('#qcb-always').isChecked());
      assert.ok(await view.locator('#qcb-always').isDisabled());
      assert.deepEqual(await cookiesOf(context), []);
    }));

  it('Escape without the cookie shows the small notice; only a confirmation writes the cookie', () =>
    onDevice(async (context, page) => {
      await openPage(page);
      await page.evaluate(() => window.MarlixCookies.open());
      await page.keyboard.press('Escape');
      const notice = page.getByRole('dialog', { name: 'Cookies' });
      await notice.waitFor();
      assert.equal(await page.locator('.qcb').count(), 1);
      assert.deepEqual(await cookiesOf(context), []);

      await notice.getByRole('button', { name: 'Cookie settings' }).click();
      await page.getByRole('button', { name: 'Save for all Marlix sites' }).click();
      assert.equal(await page.locator('.qcb').count(), 0);
      const [cookie] = await cookiesOf(context);
      assert.equal(cookie?.value, '1');
      assert.equal(cookie.secure, false); // plain http here
      assert.equal(cookie.domain, HOST); // a host outside the maker's domain: host-only
      assert.equal(cookie.sameSite, 'Lax');
      const lifeDays = (cookie.expires * 1000 - Date.now()) / 86_400_000;
      assert.ok(lifeDays > 364.9 && lifeDays <= 365, `lives ${lifeDays} days`);

      // With the cookie, Escape just closes and gives the focus back to who asked.
      await page.evaluate(() => {
        const button = document.createElement('button');
        button.id = 'asker';
        button.textContent = 'asker';
        document.body.append(button);
        button.focus();
        window.MarlixCookies.open();
      });
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.qcb').count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'asker');
    }));

  it('keeps Tab and Shift+Tab inside the settings view', () =>
    onDevice(async (_context, page) => {
      await openPage(page);
      await page.evaluate(() => window.MarlixCookies.open());
      await page.getByRole('button', { name: 'Save for all Marlix sites' }).focus();
      await page.keyboard.press('Tab');
      assert.equal(await focusedText(page), 'All Marlix websites and apps');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedText(page), 'Save for all Marlix sites');
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press('Tab');
        assert.ok(await page.evaluate(() => document.activeElement?.closest('.qcb') !== null));
      }
    }));

  it('opens above a modal dialog, once, usable there, and returns the focus on close', () =>
    onDevice(async (context, page) => {
      await openPage(page);
      // Like the Settings dialog: modal, with a marked link whose own handler also opens it.
      await page.evaluate(() => {
        const dialog = document.createElement('dialog');
        const link = document.createElement('a');
        link.href = '#/elsewhere';
        link.id = 'cookies-link';
        link.textContent = 'Cookies';
        link.setAttribute('data-cookie-settings', '');
        link.addEventListener('click', () => window.MarlixCookies.open());
        dialog.append(link);
        document.body.append(dialog);
        dialog.showModal();
        window.__viewsAdded = 0;
        new MutationObserver((records) => {
          for (const record of records)
            for (const node of record.addedNodes)
              if (node.classList?.contains('qcb')) window.__viewsAdded++;
        }).observe(document.body, { childList: true });
      });
      await page.locator('#cookies-link').click();
      await page.getByRole('dialog', { name: 'Cookie settings for all Marlix sites' }).waitFor();
      assert.equal(await page.evaluate(() => window.__viewsAdded), 1);
      // A click lands on the view, not on the dialog beneath it.
      await page.getByRole('button', { name: 'Save for all Marlix sites' }).click();
      assert.equal((await cookiesOf(context)).length, 1);
      assert.equal(await page.locator('.qcb').count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'cookies-link');
    }));
});

describe('the cookie notice and its stored choice', () => {
  const settingsView = (page) =>
    page.getByRole('dialog', { name: 'Cookie settings for all Marlix sites' });

  for (const [where, store] of [
    [
      'cookie',
      (context) => context.addCookies([{ name: 'marlix_cookies', value: '0', url: BASE_URL }]),
    ],
    [
      'page storage',
      (_context, page) => page.evaluate(() => localStorage.setItem('marlix_cookies', '0')),
    ],
  ]) {
    it(`asks again when the ${where} holds a choice of another version`, () =>
      onDevice(async (context, page) => {
        await openPage(page);
        await store(context, page);
        await page.evaluate(() => window.MarlixCookies.open());
        await settingsView(page).waitFor();
        await page.keyboard.press('Escape');
        await page.getByRole('dialog', { name: 'Cookies' }).waitFor();
        assert.equal(await page.locator('.qcb').count(), 1);
      }));
  }

  it('opens one view when opened twice', () =>
    onDevice(async (_context, page) => {
      await openPage(page);
      await page.evaluate(() => {
        window.MarlixCookies.open();
        window.MarlixCookies.open();
      });
      await settingsView(page).waitFor();
      assert.equal(await page.locator('.qcb').count(), 1);
    }));

  it('a click on the backdrop closes the view once the choice is known, else shows the notice', () =>
    onDevice(async (context, page) => {
      await openPage(page);
      await page.evaluate(() => window.MarlixCookies.open());
      await settingsView(page).waitFor();
      // The top left corner is outside the card, on the view's own backdrop.
      await page.mouse.click(3, 3);
      await page.getByRole('dialog', { name: 'Cookies' }).waitFor();
      assert.equal(await page.locator('.qcb').count(), 1);

      await context.addCookies([{ name: 'marlix_cookies', value: '1', url: BASE_URL }]);
      await page.evaluate(() => window.MarlixCookies.open());
      await settingsView(page).waitFor();
      await page.mouse.click(3, 3);
      await page.locator('.qcb').waitFor({ state: 'detached' });
      assert.equal(await page.locator('.qcb').count(), 0);
    }));
});
