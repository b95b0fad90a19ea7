import { startSignIn } from '../../account';
import { isApp } from '../../bridge';
import { clear, el, type Child } from '../../ui/el';
import { failureText } from './failureText';

const BRAND = 'Marlix Notes';

/** Puts a full-page screen in place of whatever the page's "app" element holds. */
function showScreen(...content: Child[]): HTMLElement {
  const card = el(
    'div',
    { class: 'signin-card' },
    el('img', { class: 'logo light-only', src: './img/marlix-notes-light.svg', alt: BRAND }),
    el('img', { class: 'logo dark-only', src: './img/marlix-notes-dark.svg', alt: BRAND }),
    content,
  );
  const screen = el('div', { class: 'signin' }, card);
  const app = document.getElementById('app');
  if (app) clear(app, screen);
  else document.body.append(screen);
  return screen;
}

function reloadButton(): HTMLButtonElement {
  return el(
    'button',
    { type: 'button', class: 'btn', onclick: () => location.reload() },
    'Try again',
  );
}

/** Nobody is signed in. Both buttons stay usable for another try after a failure. */
export function showSignInScreen(): void {
  const errorLine = el('p', { class: 'bad small', role: 'alert' });
  const signIn = (create: boolean) => () => {
    startSignIn(create).then(
      () => {
        // App builds hold the new token now; the web is already on its way to the service.
        if (isApp()) location.reload();
      },
      (failure: unknown) => {
        errorLine.textContent = failureText(failure);
      },
    );
  };
  showScreen(
    el('h1', null, 'Your notes, everywhere'),
    el(
      'p',
      { class: 'muted' },
      "Notes, checklists and notebooks on the web, your computer and your phone. They work offline and sync when you're back online.",
    ),
    el(
      'button',
      { type: 'button', class: 'btn big', onclick: signIn(false) },
      'Sign in with Marlix ID',
    ),
    el(
      'button',
      { type: 'button', class: 'btn ghost', onclick: signIn(true) },
      'Create a free Marlix ID',
    ),
    errorLine,
    el(
      'p',
      { class: 'muted small' },
      "Coming from Google Keep or Evernote? You can bring everything over once you're in.",
    ),
  );
}

/** The service cannot be reached and this device has never seen the account. */
export function showOfflineScreen(): void {
  showScreen(
    el('h1', null, "You're offline"),
    el(
      'p',
      { class: 'muted' },
      'Marlix Notes needs a connection the first time you use it on this device. After that it works offline too.',
    ),
    reloadButton(),
  );
  window.addEventListener('online', () => location.reload(), { once: true });
}

/** A failure of the boot that nothing else handled. */
export function showErrorScreen(failure: unknown): void {
  showScreen(
    el('h1', null, 'Something went wrong'),
    el('p', { class: 'muted' }, failureText(failure)),
    reloadButton(),
  );
}
