/**
 * The library's look in Chromium: themes, note colours, the narrow layout, the masonry grid,
 * reduced motion. With E2E_SHOTS set to a folder, screenshots of every combination are written
 * there to be looked at.
 */
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { galleryUpdate } from './gallery.mjs';
import { newDevice, newPerson, signInOnWeb, useBrowser, waitForCount } from './harness.mjs';
import { otherDevice, pushedNote, pushedNotebook } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();
const SHOTS = process.env.E2E_SHOTS;

const inAWeek = new Date(Date.now() + 7 * 86_400_000).toISOString();
const yesterday = new Date(Date.now() - 86_400_000).toISOString();

/** A varied account: every kind of card part, several colours, one notebook and some tags. */
function sampleNotes() {
  const now = Date.now();
  let at = now - 100;
  const note = (fields) => pushedNote({ edited: at++, ...fields });
  const home = randomUUID();
  return {
    notebooks: [pushedNotebook(home, 'Home')],
    notes: [
      note({
        title: 'Welcome to Marlix Notes',
        text: ['Capture ideas, lists and plans.', 'They sync to every device you sign in on.'],
        colour: 'blue',
      }),
      note({
        title: 'Groceries',
        items: ['Oat milk', 'Eggs', 'Sourdough', 'Tomatoes', '[x] Coffee beans', '[x] Apples'],
        colour: 'yellow',
        notebook: home,
        tags: ['shopping'],
      }),
      note({
        title: 'Book club',
        text: ['Next: The Left Hand of Darkness.', 'Meet at Sam’s, bring snacks.'],
        reminder: inAWeek,
        tags: ['friends', 'books'],
      }),
      note({
        text: [
          'Remember to renew the car insurance before the end of the month. The current policy number is on the green letter in the drawer.',
        ],
        colour: 'pink',
        reminder: yesterday,
      }),
      note({
        title: 'Trip to Lisbon',
        items: [
          'Book flights',
          'Find a flat near Alfama',
          'Tram 28',
          'Pastéis de Belém',
          'Fado night',
          'Day trip to Sintra',
          'LX Factory',
          'Sunset at Miradouro',
          'Time Out Market',
          'Cascais beach',
        ],
        colour: 'green',
        pinned: true,
      }),
      note({
        title: 'Quote',
        text: ['“The best way to get a good idea is to have a lot of ideas.” — Linus Pauling'],
        colour: 'purple',
      }),
      note({
        title: 'Wi-Fi at the cottage',
        text: ['Network: Meadow-5G', 'Password is on the fridge'],
        pinned: true,
        tags: ['home'],
      }),
      note({
        title: 'Garden',
        items: ['Prune roses', 'Plant tulip bulbs', '[x] Mow the lawn'],
        colour: 'teal',
      }),
      note({
        title: 'Meeting notes 14 March',
        text: [
          'Attendees: Ana, Ben, Chloé',
          '',
          'Decisions:',
          '• Launch moves to April',
          '• Budget approved',
          '',
          'Next steps: Ben drafts the announcement, Ana checks the translations, Chloé books the venue.',
        ],
        colour: 'orange',
        tags: ['work', 'launch', 'q2', 'team', 'planning'],
      }),
      note({
        title: 'Films to watch',
        items: ['Past Lives', 'Perfect Days', 'Aftersun'],
        colour: 'grey',
      }),
      note({
        title: 'A very long title for a note that goes on and on to see how it wraps',
        text: ['Short body.'],
        colour: 'darkblue',
      }),
      note({
        title: 'Recipes',
        text: ['Shakshuka: onions, peppers, tomatoes, cumin, eggs.'],
        colour: 'brown',
      }),
      note({
        title: 'Gift ideas',
        text: ['Mum: a good trowel', 'Dad: jazz records'],
        colour: 'red',
      }),
    ],
  };
}

async function seeded(page) {
  const person = newPerson('Ada');
  await signInOnWeb(page, person);
  const other = await otherDevice(browser(), person);
  try {
    const sample = sampleNotes();
    await other.push(sample);
    await waitForCount(page.locator('.main .card'), sample.notes.length);
  } finally {
    await other.close();
  }
}

const style = (locator, property) =>
  locator.evaluate((node, name) => getComputedStyle(node).getPropertyValue(name), property);

async function shoot(page, name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  // Fonts are swapped in when loaded; a shot before that shows the fallback face.
  await page.evaluate(() => document.fonts.ready);
  // A layout change slides the sidebar away; a shot meanwhile shows it half gone.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** Runs `check` in each look the gallery is seen in: wide and narrow, light and dark. */
async function eachLook(page, check) {
  for (const [width, height, size] of [
    [1280, 860, 'wide'],
    [390, 844, 'narrow'],
  ]) {
    await page.setViewportSize({ width, height });
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await check(`${size}-${scheme}`);
    }
  }
}

/** Every card is one box (none split across columns) and no two cards overlap. */
async function cardsWholeAndApart(page) {
  // The list places its cards before a frame is painted, from the top down to a screen below the
  // view; a look in between sees them not placed yet, and cards further down take no room.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  const boxes = await page.locator('.main .card').evaluateAll((cards) =>
    cards
      .filter((card) => card.getClientRects().length > 0)
      .map((card) => {
        const rects = [...card.getClientRects()];
        const { left, top, right, bottom } = card.getBoundingClientRect();
        return { pieces: rects.length, left, top, right, bottom };
      }),
  );
  assert.ok(boxes.length > 0, 'no card shows');
  for (const box of boxes) assert.equal(box.pieces, 1, 'a card is split across columns');
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i];
      const b = boxes[j];
      const apart =
        a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      assert.ok(apart, `cards ${i} and ${j} overlap`);
    }
  }
  return boxes;
}

describe('the look of the library', () => {
  it('follows the system theme at once, and paints note colours and borders', () =>
    onDevice(async (context, page) => {
      await page.setViewportSize({ width: 1280, height: 860 });
      await seeded(page);
      const yellow = page.locator('.card[data-colour="yellow"]');
      const plain = page.locator('.card[data-colour="default"]').first();
      await page.emulateMedia({ colorScheme: 'light' });
      assert.equal(await style(yellow, 'background-color'), 'rgb(255, 248, 184)');
      assert.equal(await style(plain, 'border-top-color'), 'rgb(220, 227, 240)');
      assert.equal(await style(yellow, 'border-top-color'), 'rgba(0, 0, 0, 0)');
      assert.equal(await style(page.locator('img.logo.light-only'), 'display'), 'block');
      await page.emulateMedia({ colorScheme: 'dark' });
      assert.equal(await style(yellow, 'background-color'), 'rgb(124, 74, 3)');
      assert.equal(await style(plain, 'background-color'), 'rgb(26, 32, 54)');
      assert.equal(await style(page.locator('body'), 'background-color'), 'rgb(18, 22, 42)');
      assert.equal(await style(page.locator('img.logo.light-only'), 'display'), 'none');
    }));

  it('lays cards out as a masonry of whole cards, or as one column of rows', () =>
    onDevice(async (context, page) => {
      await page.setViewportSize({ width: 1280, height: 860 });
      await seeded(page);
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        const grid = await cardsWholeAndApart(page);
        const columns = new Set(grid.map((box) => Math.round(box.left)));
        assert.ok(columns.size >= 3, `only ${columns.size} columns on a wide window`);
        await shoot(page, `wide-grid-${scheme}`);
      }
      await page.getByRole('button', { name: 'List view' }).click();
      await page.locator('.cards.rows').first().waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        const rows = await cardsWholeAndApart(page);
        assert.equal(new Set(rows.map((box) => Math.round(box.left))).size, 1);
        assert.ok(rows.every((box) => box.right - box.left <= 640));
        await shoot(page, `wide-list-${scheme}`);
      }
      await page.getByRole('button', { name: 'Grid view' }).click();
    }));

  it('switches to the narrow layout at 760 px and not at 761 px', () =>
    onDevice(async (context, page) => {
      await page.setViewportSize({ width: 761, height: 860 });
      await seeded(page);
      const menu = page.getByRole('button', { name: 'Menu' });
      assert.equal(await menu.isVisible(), false);
      assert.equal(await page.getByRole('button', { name: 'List view' }).isVisible(), true);
      await page.setViewportSize({ width: 760, height: 860 });
      assert.equal(await menu.isVisible(), true);
      assert.equal(await page.getByRole('button', { name: 'List view' }).isVisible(), false);

      await page.setViewportSize({ width: 390, height: 844 });
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        const boxes = await cardsWholeAndApart(page);
        assert.equal(new Set(boxes.map((box) => Math.round(box.left))).size, 2);
        await shoot(page, `narrow-grid-${scheme}`);
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await menu.click();
      await page.locator('body.side-open').waitFor();
      await page.waitForFunction(() => {
        const side = document.querySelector('.side');
        return (
          side &&
          getComputedStyle(side).transform === 'none' &&
          side.getBoundingClientRect().left === 0
        );
      });
      await shoot(page, 'narrow-sidebar-light');
      await page.locator('.scrim').click({ position: { x: 370, y: 400 } });
      await page.evaluate(() => localStorage.setItem('marlix-notes-layout', 'list'));
      await page.reload();
      await page.locator('.cards.rows').first().waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await cardsWholeAndApart(page);
        await shoot(page, `narrow-list-${scheme}`);
      }
    }));

  it('shows card actions only under the pointer, always on touch screens, and moves nothing for reduced motion', () =>
    onDevice(async (context, page) => {
      await page.setViewportSize({ width: 1280, height: 860 });
      await seeded(page);
      const card = page.locator('.card[data-colour="green"]');
      const actions = card.locator('.card-actions');
      assert.equal(await style(actions, 'opacity'), '0');
      assert.equal(
        await style(card.locator('.card-pin'), 'opacity'),
        '1',
        'a pinned card shows its pin',
      );
      await card.hover();
      await page.waitForFunction(
        (node) => getComputedStyle(node).opacity === '1',
        await actions.elementHandle(),
      );
      await shoot(page, 'wide-hover-light');
      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.equal(await style(card, 'transition-duration'), '0s');

      const touch = await browser().newContext({
        baseURL: new URL(page.url()).origin,
        hasTouch: true,
        isMobile: true,
        viewport: { width: 390, height: 844 },
      });
      try {
        await touch.addCookies(await context.cookies());
        const phone = await touch.newPage();
        await phone.goto('/');
        await phone.locator('.main .card').first().waitFor();
        assert.equal(await style(phone.locator('.card-actions').first(), 'opacity'), '1');
      } finally {
        await touch.close();
      }
    }));
});

const GALLERY_FAULTS = readFileSync(new URL('./galleryFaults.js', import.meta.url), 'utf8');
const galleryFaults = (page) => page.evaluate(`${GALLERY_FAULTS}\nwindow.__galleryFaults()`);

describe('the gallery: a note of every kind of content', () => {
  it('draws each kind as it should in the editor, with a caret label on the first line, and as a card', () =>
    onDevice(async (context, page) => {
      const person = newPerson('Gallery');
      await page.setViewportSize({ width: 1280, height: 860 });
      await signInOnWeb(page, person);
      const other = await otherDevice(browser(), person);
      const imageId = randomUUID();
      const fileId = randomUUID();
      const note = pushedNote({});
      const picture = readFileSync(new URL('../public/img/icon-192.png', import.meta.url));
      try {
        // The files are there before the document names them, so the card finds its picture.
        await other.push({ notes: [note] });
        await other.upload(note.id, imageId, 'picture.png', 'image/png', picture);
        await other.upload(
          note.id,
          fileId,
          'minutes.pdf',
          'application/pdf',
          Buffer.from('%PDF-1.4'),
        );
        await other.push({ notes: [{ ...note, updates: [galleryUpdate(imageId, fileId)] }] });
      } finally {
        await other.close();
      }
      const card = page.locator(`.card[data-id="${note.id}"]`);
      await card.locator('.card-img[src]').waitFor();

      // Another device of the same person has the note open, its caret on the first line.
      const second = await newDevice(browser());
      try {
        const there = await second.newPage();
        await signInOnWeb(there, person);
        await there.locator(`.card[data-id="${note.id}"]`).click();
        await there.locator('.editor-panel .ProseMirror h1').waitFor();

        await card.click();
        await page.locator('.editor-panel .att-img img[src]').waitFor();
        await page.locator('.editor-panel .collaboration-carets__label').waitFor();
        await eachLook(page, async (look) => {
          assert.deepEqual(await galleryFaults(page), [], look);
          await shoot(page, `gallery-editor-${look}`);
        });
        await page.keyboard.press('Escape');
        await page.locator('.editor-panel').waitFor({ state: 'detached' });
        await eachLook(page, async (look) => {
          await cardsWholeAndApart(page);
          await shoot(page, `gallery-card-${look}`);
        });
      } finally {
        await second.close();
      }
    }));
});
