/**
 * Vite plugin that writes the build's own settings into the copied cookie notice: the maker's
 * domain and the notes service's host. The notice is a file of its own, outside the bundle, so
 * its settings are two plain lines that this replaces.
 */
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const NOTICE_FILE = 'cookie-notice/cookie-notice.js';

/** The notice's text with the two settings lines replaced. */
export function noticeWithSettings(text: string, makerDomain: string, notesHost: string): string {
  const lines: [RegExp, string][] = [
    [/^( *)var MAKER_DOMAIN = .*;$/m, `var MAKER_DOMAIN = ${JSON.stringify(makerDomain)};`],
    [/^( *)var NOTES_HOST = .*;$/m, `var NOTES_HOST = ${JSON.stringify(notesHost)};`],
  ];
  let filled = text;
  for (const [line, value] of lines) {
    if (!line.test(filled)) throw new Error(`${NOTICE_FILE} lost its line ${String(line)}`);
    filled = filled.replace(line, (_match, indent: string) => indent + value);
  }
  return filled;
}

export function cookieNoticeSettings(makerDomain: string, notesHost: string): Plugin {
  return {
    name: 'marlix-cookie-notice-settings',
    apply: 'build',
    writeBundle(options) {
      const path = join(options.dir ?? '', NOTICE_FILE);
      writeFileSync(path, noticeWithSettings(readFileSync(path, 'utf8'), makerDomain, notesHost));
    },
  };
}
