/**
 * The client as the desktop program carries it: the page bridge is there, so the client signs
 * in with a token through the program's sign-in window and talks to the service across origins.
 */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  actAsDesktop,
  desktopSignInWindow,
  emit,
  expectFocused,
  expectLibrary,
  heading,
  localItem,
  newDevice,
  newPerson,
  useBrowser,
  waitForCount,
} from './harness.mjs';

const { browser } = useBrowser();

/** A device running the desktop program, with the commands the page sent. */
async function onDesktop(person, body) {
  const context = await newDevice(browser());
  const commands = [];
  await actAsDesktop(context, async (cmd, args) => {
    commands.push({ cmd, args });
    if (cmd === 'sign_in') return desktopSignInWindow(context, args.url, person);
    if (cmd === 'app_ready') return null;
    throw `unexpected command ${cmd}`;
  });
  try {
    return await body(context, await context.newPage(), commands);
  } finally {
    await context.close();
  }
}

async function signInOnDesktop(page, person) {
  await page.goto('/');
  await page.getByRole('button', { name: 'Sign in with Marlix ID' }).click();
  await expectLibrary(page, person);
}

describe('the desktop road', () => {
  it('signs in through the sign-in window, keeps a token and stays signed in', () => {
    const person = newPerson('Desk');
    return onDesktop(person, async (context, page, commands) => {
      await signInOnDesktop(page, person);
      const signIn = commands.find((c) => c.cmd === 'sign_in');
      const asked = new URL(signIn.args.url);
      assert.equal(asked.searchParams.get('redirect_uri'), 'http://127.0.0.1:53683/callback');
      assert.equal(asked.searchParams.get('code_challenge_method'), 'S256');
      assert.notEqual(await localItem(page, 'marlix-notes-token'), null);
      // App builds carry the token, not a cookie.
      assert.deepEqual(await context.cookies(), []);

      await page.reload();
      await expectLibrary(page, person);
    });
  });

  it('tells the program it is ready once booted, and makes a note on "quick-note"', () => {
    const person = newPerson('Desk');
    return onDesktop(person, async (_context, page, commands) => {
      await signInOnDesktop(page, person);
      const ready = () => commands.filter((c) => c.cmd === 'app_ready');
      await waitUntil(() => ready().length === 1);
      assert.deepEqual(ready()[0].args, {});

      const cards = page.locator('.main .card');
      // Each opens a new note in the editor; typed into, it stays when the next one opens.
      const title = page.locator('.editor-panel .ed-title');
      assert.equal(await emit(page, 'quick-note'), 1);
      await expectFocused(title);
      await page.keyboard.type('Quick');
      await waitForCount(cards, 1);
      assert.equal(await emit(page, 'quick-list'), 1);
      await page.locator('.editor-panel .checklist').waitFor();
      await expectFocused(title);
      await page.keyboard.type('List');
      await waitForCount(cards, 2);
    });
  });

  it("shows the program's refusal on the sign-in screen and lets the user try again", async () => {
    const context = await newDevice(browser());
    let tries = 0;
    await actAsDesktop(context, async (cmd) => {
      if (cmd !== 'sign_in') return null;
      tries++;
      throw 'Sign-in was cancelled.';
    });
    try {
      const page = await context.newPage();
      await page.goto('/');
      await page.getByRole('button', { name: 'Sign in with Marlix ID' }).click();
      await page.getByRole('alert').getByText('Sign-in was cancelled.', { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Create a free Marlix ID' }).click();
      await waitUntil(() => tries === 2);
      await heading(page, 'Your notes, everywhere').waitFor();
    } finally {
      await context.close();
    }
  });

  it('signs out by reloading into the sign-in screen, the token gone', () => {
    const person = newPerson('Desk');
    return onDesktop(person, async (_context, page) => {
      await signInOnDesktop(page, person);
      await page.getByRole('button', { name: 'Your account' }).click();
      await page.getByRole('menuitem', { name: 'Sign out' }).click();
      await page.locator('dialog[open]').getByRole('button', { name: 'Sign out' }).click();
      await heading(page, 'Your notes, everywhere').waitFor();
      assert.equal(await localItem(page, 'marlix-notes-token'), null);
    });
  });
});

async function waitUntil(condition) {
  const deadline = Date.now() + 20_000;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
