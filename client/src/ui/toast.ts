import { el } from './el';
import { icon } from './icons';
import { placeInHost, popupHost } from './popupHost';

/** The optional button of a toast. */
export interface ToastAction {
  label: string;
  run: () => void;
}

/** Made at the first toast and kept for the page's life. */
let container: HTMLDivElement | null = null;

function toastContainer(): HTMLDivElement {
  container ??= el('div', { class: 'toasts', role: 'status', 'aria-live': 'polite' });
  // Above the topmost modal dialog, where it can be seen and its actions clicked. A view that
  // empties the body takes the container with it; putting it back keeps every later message.
  placeInHost(container);
  return container;
}

/** Called as a dialog opens: the toasts already showing move above it, where they take clicks. */
export function raiseToasts(): void {
  if (container?.isConnected) placeInHost(container);
}

/**
 * Called as a dialog closes: the toasts shown while it was open move on to the next host
 * instead of leaving with it.
 */
export function keepToastsFrom(dialog: Element): void {
  if (container && dialog.contains(container)) placeInHost(container, popupHost(dialog));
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
