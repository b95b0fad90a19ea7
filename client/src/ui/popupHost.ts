/**
 * Where toasts and menus go. A modal dialog sits in the top layer and makes the rest of the page
 * inert, so a toast or menu appended to the body would show dimmed under its backdrop and take
 * no clicks; inside the topmost modal dialog it is shown above it and usable.
 */

/** The dialogs this kit opened with `showModal`; others count when the engine says `:modal`. */
const shownModal = new WeakSet<Element>();

export function markModal(dialog: HTMLDialogElement): void {
  shownModal.add(dialog);
}

function isModal(dialog: HTMLDialogElement): boolean {
  if (!dialog.open) return false;
  if (shownModal.has(dialog)) return true;
  try {
    return dialog.matches(':modal');
  } catch {
    return false;
  }
}

/**
 * The topmost open modal dialog (the last shown; every dialog is appended when shown), else the
 * body. `leaving` is a dialog about to close, which no longer counts.
 */
export function popupHost(leaving?: Element): HTMLElement {
  const dialogs = [...document.querySelectorAll('dialog')].filter(
    (dialog) => dialog !== leaving && !leaving?.contains(dialog) && isModal(dialog),
  );
  return dialogs.at(-1) ?? document.body;
}

/** Moves the element into the host unless it is there already (moving keeps its children). */
export function placeInHost(element: HTMLElement, host: HTMLElement = popupHost()): void {
  if (element.parentElement !== host) host.append(element);
}
