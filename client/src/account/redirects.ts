import { appPlugin, browserPlugin, invokeShell } from '../bridge';
import { CANCELLED } from './messages';

/** Caught by the desktop shell in its sign-in window; nothing listens on the port. */
export const DESKTOP_REDIRECT = 'http://127.0.0.1:53683/callback';
/** Opened by the phone shell, which hands it to the page as an app URL. */
export const PHONE_REDIRECT = 'uk.marlix.notes://auth/callback';

/**
 * The browser may report that it closed before the app URL it closed for arrives; this is how
 * long the callback still counts after that.
 */
export const PHONE_CALLBACK_GRACE_MS = 1500;

/** The desktop shell shows the account service's page and answers the redirect it caught. */
export async function desktopRedirect(address: string): Promise<string> {
  return String(await invokeShell('sign_in', { url: address }));
}

/**
 * The phone shows the page in its browser; the account service's redirect comes back as an
 * app URL. Dismissing the browser without one cancels the attempt.
 */
export async function phoneRedirect(address: string): Promise<string> {
  const [app, browser] = await Promise.all([appPlugin(), browserPlugin()]);
  return new Promise<string>((resolve, reject) => {
    let done = false;
    let graceTimer: ReturnType<typeof setTimeout> | undefined;
    const handles: Promise<{ remove: () => Promise<void> }>[] = [];
    const finish = (): boolean => {
      if (done) return false;
      done = true;
      clearTimeout(graceTimer);
      for (const handle of handles) void handle.then((h) => h.remove()).catch(() => undefined);
      return true;
    };
    handles.push(
      app.addListener('appUrlOpen', (event) => {
        if (!event.url.startsWith(PHONE_REDIRECT) || !finish()) return;
        browser.close().catch(() => undefined);
        resolve(event.url);
      }),
      browser.addListener('browserFinished', () => {
        if (done || graceTimer !== undefined) return;
        graceTimer = setTimeout(() => {
          if (finish()) reject(new Error(CANCELLED));
        }, PHONE_CALLBACK_GRACE_MS);
      }),
    );
    const fail = (failure: unknown): void => {
      if (finish()) reject(failure);
    };
    Promise.all(handles).catch(fail);
    browser.open({ url: address, presentationStyle: 'popover' }).catch(fail);
  });
}
