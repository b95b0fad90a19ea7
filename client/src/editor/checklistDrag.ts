/**
 * Moving a checklist item by dragging its handle onto another row: the drag carries the item's
 * id, a row takes only drags that carry one, and the drop moves the item before that row.
 */
import { newItem as itemWith } from '../docs/itemValues';
import { el } from '../ui/el';
import { icon } from '../ui/icons';
import { indentOf, isTicked, textOf, type ChecklistItems } from './checklistItems';

/** The drag data type that carries an item's id. */
export const ITEM_DRAG_TYPE = 'text/x-item';

/** The handle an unticked row is dragged by. */
export function dragHandle(id: string): HTMLElement {
  const handle = el(
    'span',
    { class: 'drag', title: 'Drag to move', draggable: 'true' },
    icon('drag', 16),
  );
  handle.addEventListener('dragstart', (event) => {
    if (!event.dataTransfer) return;
    event.dataTransfer.setData(ITEM_DRAG_TYPE, id);
    event.dataTransfer.effectAllowed = 'move';
    handle.closest('.item')?.classList.add('dragging');
  });
  handle.addEventListener('dragend', () => handle.closest('.item')?.classList.remove('dragging'));
  return handle;
}

const carriesItem = (event: DragEvent): boolean =>
  [...(event.dataTransfer?.types ?? [])].includes(ITEM_DRAG_TYPE);

/** Makes the row of the item `id` a place to drop another item before. */
export function acceptDrops(
  element: HTMLElement,
  id: string,
  onDrop: (draggedId: string, targetId: string) => void,
): void {
  element.addEventListener('dragover', (event) => {
    if (!carriesItem(event)) return;
    event.preventDefault();
    element.classList.add('drop');
  });
  element.addEventListener('dragleave', () => element.classList.remove('drop'));
  element.addEventListener('drop', (event) => {
    element.classList.remove('drop');
    if (!carriesItem(event)) return;
    event.preventDefault();
    onDrop(event.dataTransfer?.getData(ITEM_DRAG_TYPE) ?? '', id);
  });
}

/**
 * Moves the dragged item before the target; dropped on itself, it stays. The move is a new map
 * with the item's values, every copy of the old one deleted, so that two devices moving the
 * same item leave copies that dropping them repairs, not an item in two places.
 */
export function moveBefore(items: ChecklistItems, draggedId: string, targetId: string): void {
  if (draggedId === targetId) return;
  const dragged = items.itemOf(draggedId);
  if (!dragged) return;
  const target = items.itemOf(targetId);
  items.doc.transact(() => {
    // The moved map takes the key as its id: an item without one gets it here.
    const moved = itemWith(draggedId, {
      text: textOf(dragged),
      checked: isTicked(dragged),
      indent: indentOf(dragged),
    });
    items.removeItem(dragged);
    const at = items.placeOf(target);
    items.array.insert(at < 0 ? items.array.length : at, [moved]);
  });
}
