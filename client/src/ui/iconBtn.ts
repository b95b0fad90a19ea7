import { applyOptions, el, type ElOptions } from './el';
import { icon, type IconName } from './icons';

/**
 * A round icon button. Its label is both the tooltip and the accessible name, since the icon
 * itself is hidden from assistive technology. Extra "class" names follow "ibtn"; the other extra
 * options are applied as `el` options after the button's own.
 */
export function iconBtn(
  name: IconName,
  label: string,
  run: (event: MouseEvent) => void,
  extra: ElOptions = {},
): HTMLButtonElement {
  const { class: extraClass, ...rest } = extra;
  const button = el(
    'button',
    {
      type: 'button',
      class: extraClass ? `ibtn ${String(extraClass)}` : 'ibtn',
      title: label,
      'aria-label': label,
      onclick: run,
    },
    icon(name, 20),
  );
  applyOptions(button, rest);
  return button;
}
