/** The library list in Chromium against the local notes service. */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { heading, newPerson, signInOnWeb, useBrowser, waitForCount } from './harness.mjs';
import { otherDevice, pushedNote } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();

/** Runs the body with the person signed in here and on another device. */
function withTwoDevices(body) {
  return onDevice(async (context, page) => {
    const person = newPerson();
    await signInOnWeb(page, person);
    const other = await otherDevice(browser(), person);
    try {
      await body({ page, other, person });
    } finally {
      await other.close();
    }
  });
}

const cardTitles = (page) =>
  page.locator('.main .card').evaluateAll((cards) => cards.map((card) => card.ariaLabel));

async function waitForTitles(page, expected) {
  await waitForCount(page.locator('.main .card'), expected.length);
  assert.deepEqual(await cardTitles(page), expected);
}

describe('the note list', () => {
  it('shows notes made on another device as cards, pinned ones first', () =>
    withTwoDevices(async ({ page, other }) => {
      const now = Date.now();
      await other.push({
        notes: [
          pushedNote({ title: 'Groceries', items: ['milk', 'eggs', '[x] bread'], edited: now - 3 }),
          pushedNote({
            title: 'Ideas',
            text: ['A café on the corner'],
            pinned: true,
            edited: now - 2,
          }),
          pushedNote({ text: ['Call the plumber', 'before Friday'], edited: now - 1 }),
        ],
      });
      // The live channel tells this device, which syncs and draws the new cards.
      await waitForTitles(page, ['Ideas', 'Call the plumber', 'Groceries']);
      assert.deepEqual(await page.locator('.main h2.section').allTextContents(), [
        'Pinned',
        'Others',
      ]);
      const groceries = page.locator('.card[aria-label="Groceries"]');
      assert.deepEqual(await groceries.locator('.card-items li').allTextContents(), [
        'milk',
        'eggs',
      ]);
      assert.equal(await groceries.locator('.card-more').textContent(), '1 ticked item');
      assert.equal(
        await page.locator('.card[aria-label="Call the plumber"] .card-text').textContent(),
        'Call the plumber\nbefore Friday',
      );
    }));

  it('reads a first pull of many notes in a worker: every card, preview and tag as pushed', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      const other = await otherDevice(browser(), person);
      try {
        const now = Date.now();
        const notes = Array.from({ length: 120 }, (_, i) =>
          pushedNote({
            title: `Entry ${i}`,
            text: [`Body of entry ${i} 🧭`],
            tags: i === 77 ? ['lighthouse'] : [],
            edited: now - i,
          }),
        );
        notes.push(pushedNote({ title: 'Shopping', items: ['milk', '[x] bread'], edited: now }));
        await other.push({ notes });
        const workers = [];
        page.on('worker', (worker) => workers.push(new URL(worker.url()).pathname));
        await signInOnWeb(page, person);
        const search = page.getByRole('searchbox', { name: 'Search your notes' });
        await search.fill('lighthouse');
        await waitForTitles(page, ['Entry 77']);
        await search.fill('body of entry 119 🧭');
        await waitForTitles(page, ['Entry 119']);
        assert.equal(
          await page.locator('.main .card[aria-label="Entry 119"] .card-text').textContent(),
          'Body of entry 119 🧭',
        );
        await search.fill('shopping');
        await waitForTitles(page, ['Shopping']);
        const shopping = page.locator('.main .card[aria-label="Shopping"]');
        assert.deepEqual(await shopping.locator('.card-items li').allTextContents(), ['milk']);
        assert.ok(
          workers.some((path) => /^\/assets\/worker-[\w-]+\.js$/.test(path)),
          `no take-in worker among ${JSON.stringify(workers)}`,
        );
      } finally {
        await other.close();
      }
    }));

  it('narrows to the notes a search finds and marks the matches', () =>
    withTwoDevices(async ({ page, other }) => {
      await other.push({
        notes: [
          pushedNote({ title: 'Café list', items: ['Cafe latte', 'tea'] }),
          pushedNote({ title: 'Train times', text: ['Leaves at nine'] }),
          pushedNote({ title: 'CAFE opening', text: ['new café'] }),
        ],
      });
      await waitForCount(page.locator('.main .card'), 3);
      await page.getByRole('searchbox', { name: 'Search your notes' }).fill('cafe');
      await waitForCount(page.locator('.main .card'), 2);
      assert.deepEqual((await cardTitles(page)).sort(), ['CAFE opening', 'Café list']);
      assert.equal(await page.locator('.main .hint').textContent(), '2 notes found.');
      assert.equal(await page.locator('.main .composer').count(), 0);
      assert.deepEqual((await page.locator('.main .card mark').allTextContents()).sort(), [
        'CAFE',
        'Cafe',
        'Café',
        'café',
      ]);

      await page.getByRole('searchbox', { name: 'Search your notes' }).fill('nothing like it');
      await page.getByText('No notes match your search.').waitFor();
      await page.getByRole('searchbox', { name: 'Search your notes' }).press('Escape');
      await waitForCount(page.locator('.main .card'), 3);
      await page.locator('.main .composer').waitFor();
    }));

  it('ticks an item on a card and the tick reaches the service', () =>
    withTwoDevices(async ({ page, other }) => {
      const note = pushedNote({ title: 'Packing', items: ['socks', 'passport', 'charger'] });
      await other.push({ notes: [note] });
      const card = page.locator(`.card[data-id="${note.id}"]`);
      await card.waitFor();
      await card.getByRole('checkbox', { name: 'Tick passport' }).click();
      await waitForCount(card.locator('.card-items li'), 2);
      assert.equal(await card.locator('.card-more').textContent(), '1 ticked item');
      // Nothing else opened: ticking stays on the list.
      assert.doesNotMatch(new URL(page.url()).hash, /^#\/note\//);

      const deadline = Date.now() + 20_000;
      let ticked;
      do {
        const doc = await other.document(note.id);
        ticked = doc
          .getArray('items')
          .toArray()
          .filter((item) => item.get('checked'))
          .map((item) => item.get('text'));
        if (ticked.length > 0) break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      } while (Date.now() < deadline);
      assert.deepEqual(ticked, ['passport']);
    }));

  it('accepts an invitation: the toast, then the shared note after the sync', () =>
    onDevice(async (context, page) => {
      const guest = newPerson('Guest');
      await signInOnWeb(page, guest);
      const host = await otherDevice(browser(), newPerson('Host'));
      try {
        const note = pushedNote({ title: 'Team plans', text: ['Offsite in May'] });
        await host.push({ notes: [note] });
        await host.share(note.id, guest.email, 'viewer');
        const banner = page.locator('.main .banner');
        await banner.waitFor();
        assert.match(
          await banner.textContent(),
          /^Host \w+ shared the note "Team plans" with you \(view only\)\.DeclineAccept$/,
        );
        await banner.getByRole('button', { name: 'Accept' }).click();
        await page.locator('.toast', { hasText: 'Note added' }).waitFor();
        await page.locator(`.card[data-id="${note.id}"]`).waitFor();
        assert.equal(await page.locator('.main .banner').count(), 0);
        const card = page.locator(`.card[data-id="${note.id}"]`);
        assert.equal(await card.locator('.chip', { hasText: 'View only' }).count(), 1);
        await page.goto('/#/shared');
        await heading(page, 'Shared notes').waitFor();
        await waitForTitles(page, ['Team plans']);
      } finally {
        await host.close();
      }
    }));
});

describe('the note list across redraws', () => {
  /** The list's scroll offset once it has stopped changing (cards filling in near the view). */
  async function settledOffset(page) {
    const main = page.locator('.main');
    let before = -1;
    for (let tries = 0; tries < 100; tries++) {
      await page.evaluate(
        () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 100))),
      );
      const now = await main.evaluate((element) => element.scrollTop);
      if (now === before) return now;
      before = now;
    }
    throw new Error(`the list kept scrolling (last at ${before})`);
  }

  it('keeps its scroll position when a card is redrawn', () =>
    withTwoDevices(async ({ page, other }) => {
      const now = Date.now();
      const notes = Array.from({ length: 90 }, (_, i) =>
        pushedNote({ title: `Entry ${i}`, text: [`Line of entry ${i}`], edited: now - i }),
      );
      await other.push({ notes });
      const main = page.locator('.main');
      await page.waitForFunction(
        () => document.querySelectorAll('.main .card').length >= 12,
        null,
        { timeout: 60_000 },
      );
      await main.evaluate((element) => {
        element.scrollTop = Math.min(600, element.scrollHeight - element.clientHeight);
      });
      const offset = await settledOffset(page);
      assert.ok(offset > 200, `the list scrolled only to ${offset}`);

      // The first card, out of view above, changes colour on the other device.
      const first = await page.locator('.main .card').first().getAttribute('aria-label');
      const note = notes[Number(first.replace('Entry ', ''))];
      await other.push({
        notes: [{ ...note, f: { colour: { v: 'red', t: now + 1 } }, u: {}, updates: [] }],
      });
      await page
        .locator(`.main .card[aria-label="${first}"][data-colour="red"]`)
        .waitFor({ state: 'attached' });
      assert.equal(await settledOffset(page), offset);
    }));
});
