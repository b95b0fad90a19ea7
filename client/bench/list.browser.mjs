// The library list in Chromium, each figure beside its goal: boot to the first list drawn with
// 10,000 notes in IndexedDB beside a raw getAll of the same records in the same browser, a
// search keystroke redrawing the list over those notes, an unchanged redraw, and the grid while
// scrolled (cards in view that moved, frame times) over 10,000 notes of one to eight paragraphs. Run from
// anywhere: `node client/bench/list.browser.mjs`. It builds the web client, starts the local
// notes service on a free loopback port serving it, and stops everything at the end. Figures
// are wall-clock and move with the machine's load; nothing here passes or fails.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';

const NOTES = 10_000;
/**
 * `node client/bench/list.browser.mjs grid [steps|jump|fling ...]` measures the grid while
 * scrolled (in the ways named, else all three), and nothing else.
 */
const gridOnly = process.argv.includes('grid');
const WAYS = ['steps', 'jump', 'fling'];
const ways = WAYS.some((way) => process.argv.includes(way))
  ? WAYS.filter((way) => process.argv.includes(way))
  : WAYS;
const BOOTS = 5;
const SEARCH_WORDS = ['meeting', 'holiday', 'project', 'recipe', 'birthday', 'groceries'];
const here = import.meta.dirname;
const clientDir = resolve(here, '..');
const devserverDir = resolve(here, '../../devserver');

const median = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  const mid = (sorted.length - 1) / 2;
  return (sorted[Math.floor(mid)] + sorted[Math.ceil(mid)]) / 2;
};

function line(name, value, goal, met) {
  const verdict = met === undefined ? '' : met ? '  met' : '  MISSED';
  console.log(`  ${name.padEnd(58)} ${value.padStart(10)}   goal: ${goal}${verdict}`);
}
const ms = (value) => `${value.toFixed(2)} ms`;

async function startService(web, data) {
  const child = spawn(
    process.execPath,
    ['--import', 'tsx', 'src/main.ts', '--port', '0', '--data', data, '--web', web],
    { cwd: devserverDir, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  process.once('exit', () => child.kill('SIGKILL'));
  let log = '';
  const url = await new Promise((resolveUrl, reject) => {
    const onData = (chunk) => {
      log += chunk;
      const found = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(log);
      if (found) resolveUrl(found[1]);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', () => reject(new Error(`the notes service stopped:\n${log}`)));
  });
  return { url, stop: () => child.kill('SIGTERM') };
}

/**
 * A fixed id of the form the client gives notes (a random UUID), so that the records lie across
 * the key space as a real account's do: boot reads the store in key ranges, and ids that all
 * share a prefix would put every note in one of them.
 */
function noteId(i) {
  let h = Math.imul(i + 1, 2654435761) >>> 0;
  let hex = '';
  for (let k = 0; k < 4; k++) {
    h = Math.imul(h ^ (h >>> 15), 2246822507) >>> 0;
    hex += h.toString(16).padStart(8, '0');
  }
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-a${hex.slice(17, 20)}-${hex.slice(20)}`;
}

/**
 * Writes the notes straight into the account's database, as the client stores them: previews
 * of a typical account (short notes, some checklists, a few pinned, a few tags), with documents
 * left empty since the list never opens them.
 */
function seedNotes(count, { paragraphs = false } = {}) {
  const vocabulary = [];
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const letters = 'abcdefghijklmnopqrstuvwxyz';
  for (let i = 0; i < 3000; i++) {
    let word = '';
    const length = 3 + Math.floor(random() * 7);
    for (let j = 0; j < length; j++) word += letters[Math.floor(random() * 26)];
    vocabulary.push(word);
  }
  vocabulary.push('meeting', 'groceries', 'project', 'holiday', 'recipe', 'birthday');
  const words = (n) =>
    Array.from({ length: n }, () => vocabulary[Math.floor(random() * vocabulary.length)]).join(' ');
  const notes = [];
  const t = Date.now();
  for (let i = 0; i < count; i++) {
    const list = !paragraphs && i % 5 === 0;
    const title = words(2 + Math.floor(random() * 4));
    const text = paragraphs
      ? Array.from({ length: 1 + Math.floor(random() * 8) }, () =>
          words(3 + Math.floor(random() * 40)),
        ).join('\n')
      : list
        ? ''
        : `${words(10 + Math.floor(random() * 40))}\n${words(random() * 30)}`;
    const items = list
      ? Array.from({ length: 3 + Math.floor(random() * 8) }, () => ({
          text: words(1 + Math.floor(random() * 3)),
          checked: random() < 0.3,
          indent: 0,
        }))
      : [];
    const tags = random() < 0.2 ? [words(1)] : [];
    const reg = (v) => ({ v, t });
    notes.push({
      id: noteId(i),
      owner: '',
      role: 'owner',
      created: t - i * 60_000,
      edited: t - i * 60_000,
      f: {
        kind: reg(list ? 'list' : 'note'),
        colour: reg(['default', 'yellow', 'blue', 'green'][i % 4]),
        notebook: reg(null),
        binned: reg(false),
      },
      u: { pinned: reg(i % 97 === 0), archived: reg(false), tags: reg(tags) },
      pf: {},
      pu: {},
      items,
      title,
      text,
      tags,
    });
  }
  return notes;
}

/** Puts the records into the signed-in account's store, as a pull would have left them. */
function storeNotes(page, records) {
  return page.evaluate(async (notes) => {
    const { sub } = JSON.parse(localStorage.getItem('marlix-notes-me'));
    const db = await new Promise((ok, fail) => {
      const request = indexedDB.open(`marlix-notes-${sub}`);
      request.onsuccess = () => ok(request.result);
      request.onerror = () => fail(request.error);
    });
    const normalise = (text) =>
      text
        .toLocaleLowerCase()
        .normalize('NFKD')
        .replace(/[\u0300-\u036f]/g, '');
    const tx = db.transaction('notes', 'readwrite');
    for (const { items, title, text, tags, ...note } of notes) {
      const search = normalise(
        [title, text, items.map((item) => item.text).join(' '), tags.join(' '), ''].join(' '),
      );
      tx.objectStore('notes').put({
        ...note,
        owner: sub,
        state: new Uint8Array([0, 0]),
        acked: new Uint8Array([0]),
        dirty: 0,
        preview: { title, text, items, files: [], search },
        people: [],
        bytes: 0,
        known: true,
      });
    }
    await new Promise((ok, fail) => {
      tx.oncomplete = ok;
      tx.onerror = () => fail(tx.error);
    });
    db.close();
  }, records);
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'marlix-list-bench-'));
  let service;
  let browser;
  try {
    process.env.MARLIX_CLIENT_DIST = join(work, 'web');
    process.env.MARLIX_NOTES_ORIGIN = 'http://127.0.0.1';
    await build({
      root: clientDir,
      configFile: join(clientDir, 'vite.config.ts'),
      logLevel: 'error',
    });
    service = await startService(join(work, 'web'), join(work, 'data'));
    process.env.E2E_BASE_URL = service.url;
    const { launchBrowser, newDevice, newPerson, signInOnWeb } = await import('../e2e/harness.mjs');
    browser = await launchBrowser();
    const context = await newDevice(browser);
    const page = await context.newPage();
    await page.setViewportSize({ width: 1280, height: 860 });
    if (!gridOnly) {
      await signInOnWeb(page, newPerson('Bench'));

      await storeNotes(page, seedNotes(NOTES));

      // When the main list first holds cards; drawing is synchronous, so this is its end.
      await context.addInitScript(() => {
        new MutationObserver((_, observer) => {
          if (!document.querySelector('.main .card')) return;
          observer.disconnect();
          window.__listDrawn = performance.now();
          requestAnimationFrame(() => setTimeout(() => (window.__listPainted = performance.now())));
        }).observe(document, { childList: true, subtree: true });
      });

      const boots = [];
      const paints = [];
      const floors = [];
      for (let i = 0; i < BOOTS; i++) {
        await page.reload();
        await page.waitForFunction(() => window.__listPainted !== undefined, null, {
          timeout: 120_000,
        });
        const { drawn, painted, cards } = await page.evaluate(() => ({
          drawn: window.__listDrawn,
          painted: window.__listPainted,
          // Cards far down the list wait in slots, several to a slot, until they come near the view.
          cards:
            document.querySelectorAll('.main .card').length +
            [...document.querySelectorAll('.main .card-slot')].reduce(
              (sum, slot) => sum + Number(slot.style.getPropertyValue('--waiting')),
              0,
            ),
        }));
        if (cards !== NOTES) throw new Error(`the list placed ${cards} cards, not ${NOTES}`);
        boots.push(drawn);
        paints.push(painted);
        floors.push(
          await page.evaluate(async () => {
            const { sub } = JSON.parse(localStorage.getItem('marlix-notes-me'));
            const db = await new Promise((ok, fail) => {
              const request = indexedDB.open(`marlix-notes-${sub}`);
              request.onsuccess = () => ok(request.result);
              request.onerror = () => fail(request.error);
            });
            const start = performance.now();
            const all = await new Promise((ok, fail) => {
              const request = db.transaction('notes').objectStore('notes').getAll();
              request.onsuccess = () => ok(request.result);
              request.onerror = () => fail(request.error);
            });
            const took = performance.now() - start;
            db.close();
            if (all.length === 0) throw new Error('nothing stored');
            return took;
          }),
        );
      }

      // Keystrokes through the real search box, the same ones the desktop benchmark types.
      const typing = await page.evaluate(
        `${readFileSync(join(here, 'searchTyping.js'), 'utf8')}
        window.__searchTyping(${JSON.stringify(SEARCH_WORDS)})`,
      );

      const boot = median(boots);
      const floor = median(floors);
      console.log('\nThe library list in Chromium (10,000 notes)');
      line('boot → first list drawn, median', ms(boot), 'reference');
      line('boot → first list painted, median', ms(median(paints)), 'reference');
      line('raw getAll of the same records, median', ms(floor), 'reference (the floor)');
      line(
        'first list drawn / getAll floor',
        `${(boot / floor).toFixed(2)}×`,
        '≤ 1.15×',
        boot / floor <= 1.15,
      );
      const keystroke = median(typing.keystrokes.map((k) => k.drawn));
      line('search keystroke → list redrawn, median', ms(keystroke), '≤ 16 ms', keystroke <= 16);
      line(
        'search keystroke → list redrawn and laid out, median',
        ms(median(typing.keystrokes.map((k) => k.laidOut))),
        'reference',
      );
      line(
        'search keystroke, slowest (the first letter)',
        ms(Math.max(...typing.keystrokes.map((k) => k.drawn))),
        'reference',
      );
      const unchanged = median(typing.unchanged);
      line('unchanged redraw, all 10,000 cards, median', ms(unchanged), '≤ 2 ms', unchanged <= 2);
      line(
        'unchanged redraw while searching, median',
        ms(median(typing.unchangedSearch)),
        'reference',
      );
    }

    // The grid while scrolled, over notes of one to eight paragraphs, in another account.
    const gridPage = await (await newDevice(browser)).newPage();
    gridPage.on('crash', () => console.log('  the page crashed'));
    await gridPage.setViewportSize({ width: 1280, height: 860 });
    await signInOnWeb(gridPage, newPerson('Grid'));
    await storeNotes(gridPage, seedNotes(NOTES, { paragraphs: true }));
    await gridPage.reload();
    await gridPage.locator('.main .card').first().waitFor({ timeout: 120_000 });
    console.log('\nThe grid while scrolled in Chromium (10,000 notes of 1–8 paragraphs)');
    const steadiness = readFileSync(join(here, 'gridSteadiness.js'), 'utf8');
    for (const way of ways) {
      const { moved, frames } = await gridPage.evaluate(
        `${steadiness}\nwindow.__gridSteadiness(${JSON.stringify(way)})`,
      );
      line(`cards in view that moved, ${way}`, String(moved.length), '0', moved.length === 0);
      const sorted = [...frames].sort((a, b) => a - b);
      const p95 = sorted[Math.floor(0.95 * (sorted.length - 1))];
      line(
        `frame time while scrolling (${way}), median / 95th`,
        `${median(frames).toFixed(1)} / ${p95.toFixed(1)} ms`,
        'reference',
      );
    }
    console.log('');
  } finally {
    await browser?.close();
    service?.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
