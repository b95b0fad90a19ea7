/** The ENEX files of the tests' corpus, read as a picked file would be. */
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export const ENEX_FIXTURES = join(import.meta.dirname, '../../testing/fixtures/enex');

export function fixtureNames(): string[] {
  return readdirSync(ENEX_FIXTURES).sort();
}

export function fixtureBytes(name: string): Uint8Array<ArrayBuffer> {
  return new Uint8Array(readFileSync(join(ENEX_FIXTURES, name)));
}

export function pickedFile(name: string): File {
  return new File([fixtureBytes(name)], name);
}
