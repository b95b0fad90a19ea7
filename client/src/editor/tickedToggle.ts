/**
 * The button under a checklist's unticked items that shows or hides the ticked ones and counts
 * them. It is changed in place, never built again, as it may hold the pointer or the focus.
 */
import { el } from '../ui/el';
import { icon } from '../ui/icons';

export interface TickedToggle {
  /** The button, showing `count` ticked items, open or not. */
  update: (count: number, open: boolean) => HTMLElement;
}

export function tickedToggle(onClick: () => void): TickedToggle {
  let toggle: { element: HTMLElement; count: number; open: boolean } | undefined;
  return {
    update: (count, open) => {
      if (toggle?.count !== count || toggle.open !== open) {
        const label = `${count} ticked item${count === 1 ? '' : 's'}`;
        const element = toggle?.element ?? el('button', { type: 'button', class: 'ticked-toggle' });
        if (!toggle) element.addEventListener('click', onClick);
        element.setAttribute('aria-expanded', String(open));
        if (toggle?.open === open) element.lastChild!.textContent = label;
        else element.replaceChildren(icon(open ? 'down' : 'next', 16), label);
        toggle = { element, count, open };
      }
      return toggle.element;
    },
  };
}
