import { el, type Child } from './el';
import { iconBtn } from './iconBtn';
import { closeMenuIn } from './menu';
import { markModal } from './popupHost';
import { keepToastsFrom, raiseToasts } from './toast';

/** What `dialog` shows. Without a title the dialog has neither head nor close button. */
export interface DialogSpec {
  title?: string;
  body: Child;
  /** Buttons of the action row, which is left out when there are none. */
  actions?: readonly HTMLElement[];
  wide?: boolean;
  /** Further class names. */
  cls?: string;
  /** Called once, after the dialog has closed and left the page. */
  onClose?: () => void;
}

/** An open dialog: its element and the operation that closes it (safe to call again). */
export interface DialogHandle {
  el: HTMLDialogElement;
  close: () => void;
}

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';

/**
 * Shows a modal dialog. Escape, the head's close button, `close` and a click on the backdrop
 * close it; a closed dialog is removed from the page and cannot be shown again.
 */
export function dialog(spec: DialogSpec): DialogHandle {
  let closed = false;
  const close = (): void => {
    if (closed) return;
    closed = true;
    closeMenuIn(box);
    keepToastsFrom(box);
    if (box.open) box.close();
    box.remove();
    spec.onClose?.();
  };

  const box = el(
    'dialog',
    { class: ['dlg', spec.wide && 'wide', spec.cls].filter(Boolean).join(' ') },
    spec.title
      ? el(
          'div',
          { class: 'dlg-head' },
          el('h2', null, spec.title),
          iconBtn('close', 'Close', close),
        )
      : null,
    el('div', { class: 'dlg-body' }, spec.body),
    spec.actions?.length ? el('div', { class: 'dlg-actions' }, spec.actions) : null,
  );

  // Closed by the platform itself (its own Escape handling, a form of method "dialog").
  box.addEventListener('close', close);
  // Escape is handled here rather than left to the platform's cancel, so that every engine
  // closes the same way and a key already used by a control inside (an IME, a field's own
  // Escape) stays with that control.
  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    event.preventDefault();
    close();
  });
  // A click lands on the dialog element itself only over the backdrop. A press that began
  // inside the box and was released outside (selecting text in a field) also clicks the dialog
  // element, so only a press that began on the backdrop counts.
  let pressedOnBackdrop = false;
  box.addEventListener('pointerdown', (event) => {
    pressedOnBackdrop = event.target === box;
  });
  box.addEventListener('click', (event) => {
    if (event.target === box && pressedOnBackdrop) close();
  });

  document.body.append(box);
  box.showModal();
  markModal(box);
  raiseToasts();
  // Where the platform has not moved focus into the dialog, do what showModal does elsewhere:
  // the first focusable element, or the one marked autofocus.
  if (!box.contains(document.activeElement)) {
    const first =
      box.querySelector<HTMLElement>('[autofocus]') ?? box.querySelector<HTMLElement>(FOCUSABLE);
    first?.focus();
  }
  return { el: box, close };
}
