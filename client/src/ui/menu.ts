import { el } from './el';
import { icon, type IconName } from './icons';
import { menuPosition } from './menuPosition';
import { popupHost } from './popupHost';

/** One entry of a popup menu. In a list of entries, "-" stands for a separator. */
export interface MenuEntry {
  label: string;
  icon?: IconName;
  run: () => void;
  /** Drawn in the danger colour. */
  danger?: boolean;
  /** Shows a check mark at the entry's end. */
  checked?: boolean;
}

/** A menu's content: entries and separators, or one element of the caller's own. */
export type MenuContent = Node | readonly (MenuEntry | '-')[];

interface OpenMenu {
  element: HTMLElement;
  /** Ends this menu's watch for presses outside it. */
  unwatch: () => void;
}

/** At most one menu is open at a time. */
let openMenu: OpenMenu | null = null;

/** Closes the open menu when it lies inside the element (a dialog that is closing). */
export function closeMenuIn(element: Element): void {
  if (openMenu && element.contains(openMenu.element)) closeMenu();
}

/** Removes the open menu, if any, and ends its watch. */
export function closeMenu(): void {
  const current = openMenu;
  if (!current) return;
  openMenu = null;
  current.unwatch();
  current.element.remove();
}

function entryElement(entry: MenuEntry | '-'): HTMLElement {
  if (entry === '-') return el('hr');
  return el(
    'button',
    {
      type: 'button',
      role: 'menuitem',
      class: entry.danger ? 'menu-item danger' : 'menu-item',
      onclick: () => {
        // Closed first, so that an action may open a menu or a dialog of its own.
        closeMenu();
        entry.run();
      },
    },
    entry.icon ? icon(entry.icon, 18) : el('span', { class: 'menu-gap' }),
    el('span', null, entry.label),
    entry.checked && icon('check', 16),
  );
}

/**
 * Opens a popup menu under the anchor (closing any other) and returns it. It closes when an
 * entry is chosen, on Escape inside it (focus returns to the anchor), on a press outside it,
 * when another menu opens, and on `closeMenu`.
 */
export function menu(anchor: HTMLElement, content: MenuContent): HTMLDivElement {
  closeMenu();
  const box = el(
    'div',
    { class: 'menu', role: 'menu' },
    content instanceof Node ? content : content.map(entryElement),
  );
  // Inside the topmost modal dialog, if any, so that it shows above it and takes clicks.
  popupHost().append(box);

  // Placed once appended, when its own size is known.
  const anchorRect = anchor.getBoundingClientRect();
  const { left, top } = menuPosition(
    anchorRect,
    { width: box.offsetWidth, height: box.offsetHeight },
    { width: window.innerWidth, height: window.innerHeight },
  );
  box.style.left = `${left}px`;
  box.style.top = `${top}px`;

  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    // The Escape that closes a menu closes nothing else (an editor panel or a view behind it).
    event.stopPropagation();
    if (openMenu?.element === box) closeMenu();
    anchor.focus();
  });

  // Watched from the next turn on, so that the press that opened the menu does not close it;
  // in the capture phase, before the pressed element's own handlers run.
  const onPress = (event: Event): void => {
    if (!(event.target instanceof Node && box.contains(event.target))) closeMenu();
  };
  const timer = setTimeout(() => document.addEventListener('pointerdown', onPress, true), 0);
  openMenu = {
    element: box,
    unwatch: () => {
      clearTimeout(timer);
      document.removeEventListener('pointerdown', onPress, true);
    },
  };

  box.querySelector<HTMLElement>('button, input')?.focus();
  return box;
}
