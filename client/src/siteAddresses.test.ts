import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { noticeWithSettings, type BuildAddresses } from '../build/cookieNotice';
import { accountHost, makerDomain, notesOrigin } from './buildSettings';
import { aboutLinks } from './dialogs/settings/otherSections';
import { siteAddresses } from './siteAddresses';
import { el } from './ui/el';

const NOTICE = readFileSync(
  join(import.meta.dirname, '../public/cookie-notice/cookie-notice.js'),
  'utf8',
);

const setPage = (page: string) =>
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(page);

/** Runs the notice as a build with these settings ships it, on a page at the address. */
function runNotice(build: BuildAddresses, page = 'http://localhost:3000/'): void {
  setPage(page);
  // Its style sheet is there already, as the page would load it.
  if (!document.getElementById('qcb-css')) document.head.append(el('style', { id: 'qcb-css' }));
  new Function(noticeWithSettings(NOTICE, build))();
}

/** What the settings view names: its two links, its site entries and its line of sites. */
function settingsView() {
  (window as unknown as { MarlixCookies: { open(): void } }).MarlixCookies.open();
  const view = document.querySelector('.qcb-modal')!;
  const link = (text: string) =>
    [...view.querySelectorAll('a')].find((a) => a.textContent === text)?.getAttribute('href');
  return {
    policy: link('cookie policy'),
    privacy: link('privacy notice'),
    sites: [...view.querySelectorAll('details.qcb-site summary')].map(
      (summary) => summary.firstChild?.textContent,
    ),
    sitesLine: view.querySelector('.qcb-card > p')?.textContent,
    markup: view.outerHTML,
  };
}

afterEach(() => {
  for (const node of document.querySelectorAll('.qcb, #qcb-css')) node.remove();
  delete (window as { MarlixCookies?: unknown }).MarlixCookies;
  localStorage.clear();
  setPage('http://localhost:3000/');
});

describe("the cookie notice's addresses", () => {
  const other: BuildAddresses = {
    makerDomain: 'example.org',
    notesOrigin: 'https://notes.example.org',
    accountHost: 'login.example.net:8443',
  };

  it("names the pages Settings' About links to in this build", () => {
    runNotice({ makerDomain, notesOrigin, accountHost });
    const { policy, privacy } = settingsView();
    expect([policy, privacy]).toEqual([aboutLinks.cookies, aboutLinks.privacy]);
  });

  it("takes every address from another build's settings", () => {
    runNotice(other);
    const view = settingsView();
    const pages = siteAddresses(other.makerDomain, other.accountHost);
    expect([view.policy, view.privacy]).toEqual([pages.cookies, pages.privacy]);
    expect(view.sites).toEqual([
      'All Marlix websites and apps',
      'notes.example.org',
      'login.example.net',
    ]);
    expect(view.sitesLine).toContain('Marlix ID and example.org.');
    expect(view.markup).not.toContain('marlix.uk');
  });

  it.each<[string, boolean]>([
    ['https://www.example.org/', true],
    ['https://example.org/notes', true],
    ['https://notes.example.org/', false],
    ['https://www.marlix.uk/', false],
  ])("shows itself on %s as the build's list of websites says: %s", (page, shows) => {
    runNotice(other, page);
    expect(document.querySelector('.qcb:not(.qcb-modal)') !== null).toBe(shows);
  });
});
