/**
 * The checklist's focus across a redraw: rows are rebuilt from the document after every change
 * that is not typing within an item, and the field being typed in, or the one a key made (the
 * item Enter added, the one Backspace joined into), takes the focus and the caret after it.
 */
import { focusAt } from './fieldCaret';

/** An item's field and where its caret goes. */
export interface CaretTarget {
  id: string;
  offset: number;
}

/** The item field of the list that has the focus, if any. */
export function focusedField(list: HTMLElement): HTMLTextAreaElement | undefined {
  const active = document.activeElement;
  return active instanceof HTMLTextAreaElement &&
    active.classList.contains('item-text') &&
    list.contains(active)
    ? active
    : undefined;
}

/** Where the caret is in the list now, to be put back after the rows are drawn again. */
export function caretNow(list: HTMLElement): CaretTarget | undefined {
  const active = focusedField(list);
  return active && { id: active.dataset['item'] ?? '', offset: active.selectionStart ?? 0 };
}

/** Puts the focus and caret in the field now drawn for the target's item, if it is drawn. */
export function putCaretBack(
  target: CaretTarget | undefined,
  fieldOf: (id: string) => HTMLTextAreaElement | undefined,
): void {
  if (!target) return;
  const field = fieldOf(target.id);
  if (field) focusAt(field, target.offset);
}
