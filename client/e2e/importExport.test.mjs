/**
 * Import and export in Chromium: the Evernote corpus read by the browser's own XML and HTML
 * parsers must give what the unit tests read with theirs (the summaries kept beside the
 * corpus), nothing in the files may run, and an export arrives as a download of a sound zip.
 */
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { BASE_URL, useBrowser } from './harness.mjs';
import { pageBundle } from './pageBundle.mjs';

const FIXTURES = join(import.meta.dirname, '../src/io/testing/fixtures');
const { onDevice } = useBrowser();

/** Files whose tree the browser's HTML parser shapes by limits of its own. */
const ENGINE_SHAPED = new Set(['deep-nesting.enex']);

/** Every text of a reading, in order. */
function textOf(value) {
  if (Array.isArray(value)) return value.flatMap(textOf);
  if (value && typeof value === 'object') {
    return [
      ...(typeof value.text === 'string' ? [value.text] : []),
      ...Object.values(value).flatMap(textOf),
    ];
  }
  return [];
}

/**
 * A blank page of the loopback origin (a secure context, as the app's own pages are), with the
 * probe script in it.
 */
async function probePage(context, page) {
  const address = `${BASE_URL}/io-probe`;
  await context.route(address, (route) =>
    route.fulfill({
      contentType: 'text/html',
      body: '<!doctype html><title>probe</title><body></body>',
    }),
  );
  await page.goto(address);
  await page.addScriptTag({ content: script });
}

let script;

describe('import and export in Chromium', () => {
  before(async () => {
    script = await pageBundle();
  });

  it('reads every file as the unit tests do, and runs nothing of them', () =>
    onDevice(async (context, page) => {
      await probePage(context, page);
      const expected = JSON.parse(readFileSync(join(FIXTURES, 'enex-readings.json'), 'utf8'));
      const differences = [];
      const names = readdirSync(join(FIXTURES, 'enex')).sort();
      assert.deepEqual(names, Object.keys(expected).sort());
      for (const name of names) {
        const bytes = [...readFileSync(join(FIXTURES, 'enex', name))];
        // Read as a picked file is: its bytes decoded as UTF-8.
        // As text: a deeply nested note is deeper than the page bridge passes as an object.
        const reading = await page.evaluate(
          (data) =>
            JSON.stringify(
              window.ioProbe.enexReading(new TextDecoder().decode(new Uint8Array(data))),
            ),
          bytes,
        );
        const actual = JSON.parse(reading);
        if (ENGINE_SHAPED.has(name)) {
          // How deep an HTML parser nests is the engine's own limit; the text must all be there.
          assert.deepEqual(textOf(actual), textOf(expected[name]), name);
        } else if (!isDeepStrictEqual(actual, expected[name])) {
          differences.push(name);
        }
      }
      assert.deepEqual(differences, []);
      // Give handlers that a parsed document might have set off the chance to run.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
      const ran = await page.evaluate(() =>
        ['__ranScript', '__ranOnerror', '__ranClick', '__ranLink'].filter((name) => name in window),
      );
      assert.deepEqual(ran, []);
    }));

  it('downloads an export as a zip that unzip accepts', () =>
    onDevice(async (context, page) => {
      await probePage(context, page);
      const download = page.waitForEvent('download');
      await page.evaluate(() => window.ioProbe.exportSample());
      const saved = await download;
      assert.match(saved.suggestedFilename(), /^Marlix Notes \d{4}-\d{2}-\d{2}\.zip$/);
      const folder = mkdtempSync(join(tmpdir(), 'marlix-export-'));
      try {
        const path = join(folder, 'export.zip');
        await saved.saveAs(path);
        const listing = execFileSync('unzip', ['-t', path], { encoding: 'utf8' });
        assert.match(listing, /No errors detected/);
        for (const entry of [
          'Notes/Trip day 1.md',
          'Notes/Shopping.html',
          'Evernote/Notes.enex',
          'notes.json',
        ]) {
          assert.ok(listing.includes(entry), entry);
        }
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    }));
});
