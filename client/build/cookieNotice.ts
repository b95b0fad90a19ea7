/**
 * Vite plugin that writes the build's own settings into the copied cookie notice: the maker's
 * domain, the notes service's and the account service's hosts, the policy and privacy pages and
 * the maker's websites, the same addresses Settings' About names. The notice is a file of its
 * own, outside the bundle, so its settings are plain lines that this replaces.
 */
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';
import { siteAddresses } from '../src/siteAddresses';

export const NOTICE_FILE = 'cookie-notice/cookie-notice.js';

/** The build's settings the notice's addresses follow from. */
export interface BuildAddresses {
  makerDomain: string;
  notesOrigin: string;
  accountHost: string;
}

/** Each settings line of the notice, by its variable's name, with the build's value. */
export function noticeSettings({ makerDomain, notesOrigin, accountHost }: BuildAddresses) {
  const pages = siteAddresses(makerDomain, accountHost);
  return {
    MAKER_DOMAIN: makerDomain,
    NOTES_HOST: new URL(notesOrigin).hostname,
    // Entries are labelled by host name, without the port a development build's service has.
    ACCOUNT_HOST: new URL(`https://${accountHost}`).hostname,
    POLICY_URL: pages.cookies,
    PRIVACY_URL: pages.privacy,
    WEBSITES: pages.websites,
  };
}

/** The notice's text with its settings lines replaced by the build's values. */
export function noticeWithSettings(text: string, build: BuildAddresses): string {
  let filled = text;
  for (const [name, value] of Object.entries(noticeSettings(build))) {
    const line = new RegExp(`^( *)var ${name} = .*;$`, 'm');
    if (!line.test(filled)) throw new Error(`${NOTICE_FILE} lost its line ${String(line)}`);
    filled = filled.replace(line, (_match, indent: string) => {
      return `${indent}var ${name} = ${JSON.stringify(value)};`;
    });
  }
  return filled;
}

export function cookieNoticeSettings(build: BuildAddresses): Plugin {
  return {
    name: 'marlix-cookie-notice-settings',
    apply: 'build',
    writeBundle(options) {
      const path = join(options.dir ?? '', NOTICE_FILE);
      writeFileSync(path, noticeWithSettings(readFileSync(path, 'utf8'), build));
    },
  };
}
