/**
 * The keys of a checklist item's field: Enter splits the item, Backspace at its start takes
 * the indent off or joins it into the item above, Tab indents, and the arrows go on to the
 * unticked item above or below at the field's edge.
 */
import type { ChecklistState } from './checklistState';
import { indentOf, isTicked, newItem, textOf } from './checklistItems';

/** The unticked rows' fields next to this one, for the arrow keys. */
function neighbour(
  list: HTMLElement,
  field: HTMLTextAreaElement,
  step: -1 | 1,
): HTMLTextAreaElement | undefined {
  const unticked = [...list.querySelectorAll<HTMLTextAreaElement>('textarea.item-text')].filter(
    (other) => !other.closest('.item')?.classList.contains('done'),
  );
  const at = unticked.indexOf(field);
  return at < 0 ? undefined : unticked[at + step];
}

export function itemKey(
  state: ChecklistState,
  id: string,
  field: HTMLTextAreaElement,
  event: KeyboardEvent,
): void {
  if (event.isComposing) return;
  const { items, readOnly } = state;
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? start;
  const item = items.itemOf(id);
  if (!item) return;
  switch (event.key) {
    case 'Enter': {
      if (readOnly || event.shiftKey) return;
      event.preventDefault();
      const value = field.value;
      const nextId = crypto.randomUUID();
      const next = newItem(value.slice(start), indentOf(item), nextId);
      state.pending = { id: nextId, offset: 0 };
      items.doc.transact(() => {
        items.claim(item);
        item.set('text', value.slice(0, start));
        items.array.insert(items.indexOf(id) + 1, [next]);
      });
      return;
    }
    case 'Backspace': {
      if (readOnly || start !== 0 || end !== 0) return;
      event.preventDefault();
      if (indentOf(item) !== 0) {
        items.setValue(item, 'indent', 0);
        return;
      }
      const { unticked, ticked } = items.shownItems();
      const shown = [...unticked, ...(state.showTicked ? ticked : [])];
      const at = shown.indexOf(item);
      const previous = shown
        .slice(0, Math.max(at, 0))
        .reverse()
        .find((other) => !isTicked(other));
      if (!previous) return;
      const joinAt = textOf(previous).length;
      state.pending = { id: items.keyOf(previous), offset: joinAt };
      items.doc.transact(() => {
        items.claim(previous);
        previous.set('text', textOf(previous) + field.value);
        items.removeItem(item);
      });
      return;
    }
    case 'Tab':
      if (readOnly) return;
      event.preventDefault();
      items.setValue(item, 'indent', event.shiftKey ? 0 : 1);
      return;
    case 'ArrowUp': {
      if (start !== 0 || isTicked(item)) return;
      const above = neighbour(state.list, field, -1);
      if (!above) return;
      event.preventDefault();
      above.focus();
      return;
    }
    case 'ArrowDown': {
      if (end !== field.value.length || isTicked(item)) return;
      const below = neighbour(state.list, field, 1);
      if (!below) return;
      event.preventDefault();
      below.focus();
    }
  }
}
