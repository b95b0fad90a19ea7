// The corpus's summaries as the unit tests read them; the browser tests check real browsers
// against the same file. UPDATE_READINGS=1 writes the file anew.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { installBrowserXmlParser } from './browserXml';
import { ENEX_FIXTURES, fixtureBytes, fixtureNames } from './corpus';
import { enexReading } from './readingSummary';

const READINGS = join(ENEX_FIXTURES, '../enex-readings.json');

let restore: () => void;
beforeAll(() => {
  restore = installBrowserXmlParser();
});
afterAll(() => restore());

it('reads the corpus as the kept summaries say', () => {
  const readings = Object.fromEntries(
    fixtureNames().map((name) => [name, enexReading(new TextDecoder().decode(fixtureBytes(name)))]),
  );
  if (process.env['UPDATE_READINGS'] === '1' || !existsSync(READINGS)) {
    writeFileSync(READINGS, `${JSON.stringify(readings, null, 1)}\n`);
  }
  expect(readings).toEqual(JSON.parse(readFileSync(READINGS, 'utf8')));
});
