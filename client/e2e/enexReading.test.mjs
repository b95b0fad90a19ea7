/**
 * The Evernote corpus read by Chromium's own XML and HTML parsers must give what the unit tests
 * read with theirs (the summaries kept beside the corpus), and nothing in the files may run.
 */
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { build } from 'vite';
import { useBrowser } from './harness.mjs';

const CLIENT = join(import.meta.dirname, '..');
const FIXTURES = join(CLIENT, 'src/io/testing/fixtures');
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

/** The reading module and its libraries as one classic script that sets `enexReading`. */
async function readingScript() {
  const output = await build({
    configFile: false,
    root: CLIENT,
    logLevel: 'error',
    define: {
      __MARLIX_NOTES_ORIGIN__: '"http://127.0.0.1"',
      __MARLIX_ACCOUNT_HOST__: '"127.0.0.1"',
      __MARLIX_MAKER_DOMAIN__: '"example.test"',
      __MARLIX_DEV_LOGIN__: 'false',
      __MARLIX_TAKEOUT_HOST__: '"takeout.example.test"',
    },
    build: {
      write: false,
      minify: false,
      lib: {
        entry: join(CLIENT, 'src/io/enex/testing/readingSummary.ts'),
        formats: ['iife'],
        name: 'reading',
        fileName: 'reading',
      },
    },
  });
  const chunk = [output].flat()[0].output.find((file) => file.type === 'chunk');
  return chunk.code;
}

describe('the Evernote corpus in Chromium', () => {
  let script;
  before(async () => {
    script = await readingScript();
  });

  it('reads every file as the unit tests do, and runs nothing of them', () =>
    onDevice(async (context, page) => {
      await page.goto('about:blank');
      await page.addScriptTag({ content: script });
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
              window.reading.enexReading(new TextDecoder().decode(new Uint8Array(data))),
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
});
