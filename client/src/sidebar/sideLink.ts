import { NOTE_DRAG_TYPE } from '../library/noteCard';
import { NAME_LENGTH, shownText } from '../model/bounds';
import { el, type Child } from '../ui/el';
import { icon, type IconName } from '../ui/icons';

const carriesNote = (event: DragEvent): boolean =>
  Array.from(event.dataTransfer?.types ?? []).includes(NOTE_DRAG_TYPE);

/**
 * A link of the sidebar. With a drop action it takes note cards dragged onto it: while one is
 * over it the link is marked "drop", and the dropped note's id goes to the action.
 */
export function sideLink(
  address: string,
  iconName: IconName,
  label: string,
  active: boolean,
  extra?: Child,
  onDrop?: (noteId: string) => void,
): HTMLAnchorElement {
  const link = el(
    'a',
    {
      class: active ? 'side-link on' : 'side-link',
      href: address,
      'aria-current': active ? 'page' : null,
    },
    icon(iconName, 20),
    el('span', { class: 'side-label' }, shownText(label, NAME_LENGTH)),
    extra,
  );
  if (!onDrop) return link;
  const over = (event: DragEvent): void => {
    if (!carriesNote(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    link.classList.add('drop');
  };
  link.addEventListener('dragenter', over);
  link.addEventListener('dragover', over);
  link.addEventListener('dragleave', () => link.classList.remove('drop'));
  link.addEventListener('drop', (event) => {
    link.classList.remove('drop');
    if (!carriesNote(event)) return;
    event.preventDefault();
    const id = event.dataTransfer?.getData(NOTE_DRAG_TYPE) ?? '';
    if (id !== '') onDrop(id);
  });
  return link;
}
