import { failureMessage } from '../../account/failureMessage';
import { accountHost, makerDomain } from '../../buildSettings';
import { isApp, openLink, platformName } from '../../bridge';
import { fieldValue } from '../../model/registers';
import { siteAddresses } from '../../siteAddresses';
import { noteMap } from '../../store/workingSet';
import type { DialogKit } from '../kit';
import { settingsSeams } from './seams';

/** The application's version, the same as the desktop program's. */
export const APP_VERSION = '1.0.0';

/** The maker's pages that About links to; settings of the build, derived from its domains. */
export const aboutLinks = siteAddresses(makerDomain, accountHost);

/** The cookie notice's global, when its script has run. */
interface CookieNotice {
  open(): void;
}

/** "Reminders", only when the notification switch is installed. */
export function remindersSection({ ui }: DialogKit): HTMLElement | null {
  const { enableNotifications } = settingsSeams;
  if (!enableNotifications) return null;
  const { el, icon } = ui;
  return el(
    'section',
    null,
    el('h3', null, 'Reminders'),
    el('p', { class: 'muted' }, 'Get a notification when a reminder is due.'),
    el(
      'div',
      null,
      el(
        'button',
        { type: 'button', class: 'btn ghost', onclick: () => void enableNotifications(true) },
        icon('bell', 18),
        'Turn on notifications',
      ),
    ),
  );
}

/** "Export", only when the exporter is installed. */
export function exportSection({ ui }: DialogKit): HTMLElement | null {
  const { exportNotes } = settingsSeams;
  if (!exportNotes) return null;
  const { el, icon } = ui;
  const run = (): void => {
    const notes = [...noteMap.values()].filter((note) => fieldValue(note.f, 'binned') !== true);
    // A failure the exporter does not tell itself is told here rather than lost.
    exportNotes(notes, 'all').catch((failure) => ui.toast(failureMessage(failure)));
  };
  return el(
    'section',
    null,
    el('h3', null, 'Export'),
    el(
      'p',
      { class: 'muted' },
      'A zip of every note as Markdown and HTML, with their files, plus Evernote .enex files you can import almost anywhere.',
    ),
    el(
      'div',
      null,
      el(
        'button',
        { type: 'button', class: 'btn ghost', onclick: run },
        icon('download', 18),
        'Export all my notes',
      ),
    ),
  );
}

function cookieNotice(): CookieNotice | null {
  const notice = (window as unknown as { MarlixCookies?: unknown }).MarlixCookies;
  return typeof notice === 'object' &&
    notice !== null &&
    typeof (notice as CookieNotice).open === 'function'
    ? (notice as CookieNotice)
    : null;
}

function aboutLink(
  { ui }: DialogKit,
  href: string,
  text: string,
  cookies = false,
): HTMLAnchorElement {
  const link = ui.el(
    'a',
    { href, target: '_blank', rel: 'noopener', 'data-cookie-settings': cookies || null },
    text,
  );
  link.addEventListener('click', (event) => {
    const notice = cookies ? cookieNotice() : null;
    if (notice) {
      // Default prevented, so the notice's own document handler does not open it again.
      event.preventDefault();
      notice.open();
    } else if (isApp()) {
      event.preventDefault();
      void openLink(href);
    }
  });
  return link;
}

export function aboutSection(kit: DialogKit): HTMLElement {
  const { el } = kit.ui;
  const links = [
    aboutLink(kit, aboutLinks.product, new URL(aboutLinks.product).hostname),
    aboutLink(kit, aboutLinks.privacy, 'Privacy'),
    aboutLink(kit, aboutLinks.cookies, 'Cookies', true),
    aboutLink(kit, aboutLinks.account, 'My Marlix account'),
  ];
  return el(
    'section',
    null,
    el('h3', null, 'About'),
    el(
      'p',
      { class: 'muted' },
      `Marlix Notes ${APP_VERSION} (${platformName()}). Your notes are kept on this device and synced, encrypted, to Marlix in the UK.`,
    ),
    el(
      'p',
      { class: 'small' },
      links.flatMap((link, i) => (i === 0 ? [link] : [' · ', link])),
    ),
  );
}
