import { startSignIn } from '../../account';
import { el } from '../../ui/el';
import { icon } from '../../ui/icons';
import { toast } from '../../ui/toast';
import { failureText } from './failureText';
import { isApp } from '../../bridge';

/**
 * Tells the user the session ended, first in the main list. Nothing local is deleted: the
 * notes and their pending changes sync after the next sign-in. Without a main list (a screen
 * is showing) nothing is shown.
 */
export function showSignedOutBanner(): void {
  const main = document.querySelector('.main');
  if (!main) return;
  main.prepend(
    el(
      'div',
      { class: 'banner top-banner' },
      icon('signout'),
      el(
        'div',
        null,
        "You've been signed out on this device. Your notes here are safe; sign in again to keep syncing.",
      ),
      el(
        'button',
        {
          type: 'button',
          class: 'btn sm',
          onclick: () =>
            startSignIn(false).then(
              () => {
                // On the web the page is already on its way to the service's sign-in page,
                // and a reload now would cancel that navigation.
                if (isApp()) location.reload();
              },
              (failure: unknown) => toast(failureText(failure)),
            ),
        },
        'Sign in',
      ),
    ),
  );
}
