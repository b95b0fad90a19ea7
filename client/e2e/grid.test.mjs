/**
 * The grid holds still while it is scrolled: with a few hundred notes of different heights, no
 * card in view moves or changes column as the list is scrolled down and up, in steps, by a jump
 * of the scroll bar or a fling; and the cards keep the grid's shape (columns of 240 px or more,
 * 16 px apart, whole cards that never overlap).
 */
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { newPerson, signInOnWeb, useBrowser, waitForStoredNotes } from './harness.mjs';
import { otherDevice, pushedNote } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();
const STEADINESS = readFileSync(new URL('../bench/gridSteadiness.js', import.meta.url), 'utf8');
const NOTES = 300;

const WORDS = 'plan call milk trip idea list book garden letter meeting film recipe'.split(' ');

/** Notes of one to eight paragraphs of different lengths, the same ones on every run. */
function variedNotes(count) {
  let seed = 7;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => {
    const text = Array.from({ length: 1 + next(8) }, () =>
      Array.from({ length: 3 + next(30) }, () => WORDS[next(WORDS.length)]).join(' '),
    );
    return pushedNote({ title: `Note ${i + 1}`, text, edited: now - i * 1000 });
  });
}

async function seeded(page) {
  const person = newPerson('Grid');
  await signInOnWeb(page, person);
  const other = await otherDevice(browser(), person);
  try {
    const notes = variedNotes(NOTES);
    for (let i = 0; i < notes.length; i += 100)
      await other.push({ notes: notes.slice(i, i + 100) });
    await waitForStoredNotes(page, NOTES);
    await page.locator('.main .card').first().waitFor();
  } finally {
    await other.close();
  }
}

const steadiness = (page, way) =>
  page.evaluate(`${STEADINESS}\nwindow.__gridSteadiness(${JSON.stringify(way)})`);

/** The cards in view: their boxes, each whole, none over another, in columns 16 px apart. */
async function gridShape(page) {
  const boxes = await page.evaluate(() => {
    const main = document.querySelector('.main');
    const view = main.getBoundingClientRect();
    return [...main.querySelectorAll('.card')]
      .map((card) => ({ rects: card.getClientRects().length, box: card.getBoundingClientRect() }))
      .filter(({ box }) => box.height > 0 && box.bottom > view.top && box.top < view.bottom)
      .map(({ rects, box }) => ({ rects, ...box.toJSON() }));
  });
  assert.ok(boxes.length > 0, 'no card in view');
  for (const box of boxes) {
    assert.equal(box.rects, 1, 'a card is split');
    assert.ok(box.width >= 240, `a column of ${box.width} px`);
  }
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, b] = [boxes[i], boxes[j]];
      const apart =
        a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      assert.ok(apart, `cards ${i} and ${j} overlap`);
      if (Math.abs(a.left - b.left) < 1) {
        const gap = a.top < b.top ? b.top - a.bottom : a.top - b.bottom;
        assert.ok(gap >= 15.5, `cards of a column ${gap} px apart`);
      }
    }
  }
  const lefts = [...new Set(boxes.map((box) => Math.round(box.left)))].sort((a, b) => a - b);
  const width = boxes[0].width;
  for (let i = 1; i < lefts.length; i++) {
    assert.ok(Math.abs(lefts[i] - lefts[i - 1] - width - 16) <= 1, `columns at ${lefts}`);
  }
  return lefts.length;
}

describe('the grid while it is scrolled', () => {
  it('moves no card in view, scrolled in steps, by a jump or a fling', () =>
    onDevice(async (context, page) => {
      await page.setViewportSize({ width: 1280, height: 860 });
      await seeded(page);
      assert.ok((await gridShape(page)) >= 3, 'fewer than three columns on a wide window');
      for (const way of ['steps', 'jump', 'fling']) {
        const { moved, looks } = await steadiness(page, way);
        assert.ok(looks > 10, `only ${looks} looks`);
        assert.deepEqual(moved.slice(0, 5), [], `${moved.length} cards moved (${way})`);
      }
      await page.locator('.main').evaluate((main) => {
        main.scrollTop = main.scrollHeight / 3;
      });
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
      await gridShape(page);
      // Every note is reached at the end of the list.
      const shown = await page.locator('.main').evaluate(async (main) => {
        for (let i = 0; i < 60; i++) {
          main.scrollTop = main.scrollHeight;
          await new Promise((resolve) => requestAnimationFrame(resolve));
        }
        const cards = [...main.querySelectorAll('.card')];
        return cards.filter((card) => card.getBoundingClientRect().height > 0).length;
      });
      assert.equal(shown, NOTES);
    }));

  it('places the cards again, whole and apart, when the width changes', () =>
    onDevice(async (context, page) => {
      await page.setViewportSize({ width: 1280, height: 860 });
      await seeded(page);
      const wide = await gridShape(page);
      await page.setViewportSize({ width: 900, height: 860 });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      const narrower = await gridShape(page);
      assert.ok(narrower < wide, `${narrower} columns at 900 px, ${wide} at 1280 px`);
      const { moved } = await steadiness(page, 'steps');
      assert.deepEqual(moved.slice(0, 5), [], `${moved.length} cards moved`);
    }));
});
