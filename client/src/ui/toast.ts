import { el } from './el';
import { icon } from './icons';

/** The optional button of a toast. */
export interface ToastAction {
  label: string;
  run: () => void;
}

/** Made at the first toast and kept for the page's life. */
let container: HTMLDivElement | null = null;

function toastContainer(): HTMLDivElement {
  container ??= el('div', { class: 'toasts', role: 'status', 'aria-live': 'polite' });
  // A view that empties the body takes the container with it; put it back rather than lose
  // every later message.
  if (!container.isConnected) document.body.append(container);
  return container;
}

/**
 * Shows a short message at the bottom left; the newest toast goes last. It goes when its
 * lifetime has passed, its close button is pressed or its action has run, whichever comes first.
 * Returns the toast element.
 */
export function toast(text: string, action?: ToastAction | null, lifetime = 5000): HTMLDivElement {
  const remove = (): void => {
    clearTimeout(timer);
    item.remove();
  };
  const item = el(
    'div',
    { class: 'toast' },
    text,
    action &&
      el(
        'button',
        {
          type: 'button',
          class: 'toast-act',
          onclick: () => {
            try {
              action.run();
            } finally {
              remove();
            }
          },
        },
        action.label,
      ),
    el(
      'button',
      { type: 'button', class: 'ibtn sm', 'aria-label': 'Close', onclick: remove },
      icon('close', 16),
    ),
  );
  toastContainer().append(item);
  const timer = setTimeout(remove, lifetime);
  return item;
}
