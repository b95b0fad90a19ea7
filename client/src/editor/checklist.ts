/**
 * The checklist of a note of kind "list": one row per item of the document's "items" array,
 * unticked first in their stored order, then (behind a toggle) the ticked ones. Keys, paste,
 * ticks and drags become document changes; the rows follow the document and keep the focus
 * and caret when they are rebuilt. This module draws the rows and decides when to draw them
 * again; the items, rows, keys, typing, drags, sizing and focus have modules of their own.
 */
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { el } from '../ui/el';
import { icon } from '../ui/icons';
import { placeChildren } from '../ui/placeChildren';
import { moveBefore } from './checklistDrag';
import { caretNow, focusedField, putCaretBack } from './checklistFocus';
import { checklistItems, newItem } from './checklistItems';
import { itemKey } from './checklistKeys';
import { checklistRows } from './checklistRows';
import { ROW_BLOCK, sizeBuiltFields } from './checklistSizing';
import type { ChecklistState } from './checklistState';
import { typeInItem } from './checklistTyping';
import { rowBlocks } from './rowBlocks';
import { tickedToggle } from './tickedToggle';

export { ITEM_DRAG_TYPE } from './checklistDrag';
export { newItem } from './checklistItems';

export interface ChecklistHandle {
  destroy: () => void;
  /** Focuses the text of the first unticked item, if any. */
  focus: () => void;
}

export function checklistEditor(
  container: HTMLElement,
  doc: Y.Doc,
  readOnly: boolean,
): ChecklistHandle {
  const items = checklistItems(doc, readOnly);
  const list = el('div', { class: 'checklist' });
  const rows = checklistRows(items, readOnly, {
    input: (id, field) => typeInItem(state, id, field),
    key: (id, field, event) => itemKey(state, id, field, event),
    tick: (id, ticked) => {
      const current = items.itemOf(id);
      if (current) items.setValue(current, 'checked', ticked);
    },
    remove: (id) => items.deleteItem(id),
    drop: (draggedId, targetId) => moveBefore(items, draggedId, targetId),
  });
  const state: ChecklistState = {
    items,
    readOnly,
    list,
    fieldOf: rows.fieldOf,
    showTicked: false,
    pending: undefined,
  };

  const untickedBlocks = rowBlocks(ROW_BLOCK);
  const tickedBlocks = rowBlocks(ROW_BLOCK);
  const addButton =
    !readOnly &&
    el(
      'button',
      { type: 'button', class: 'add-item', onclick: () => addItem() },
      icon('plus', 18),
      'List item',
    );
  const toggle = tickedToggle(() => {
    state.showTicked = !state.showTicked;
    render();
  });
  const sizeBuilt = sizeBuiltFields(list);

  const render = (): void => {
    const { unticked, ticked, copies } = items.shownItems();
    // The deletion renders again through the observer.
    if (items.dropCopies(copies)) return;
    const remembered = caretNow(list);
    rows.begin();
    const untickedRows = unticked.map(rows.show);
    const tickedRows = state.showTicked ? ticked.map(rows.show) : [];
    placeChildren(list, [
      ...untickedBlocks.place(untickedRows),
      ...(addButton ? [addButton] : []),
      ...(ticked.length > 0 ? [toggle.update(ticked.length, state.showTicked)] : []),
      ...tickedBlocks.place(tickedRows),
    ]);
    const built = rows.end();
    if (built.length > 0) {
      requestAnimationFrame(() => sizeBuilt(built.filter((field) => field.isConnected)));
    }
    const target = state.pending ?? remembered;
    state.pending = undefined;
    putCaretBack(target, rows.fieldOf);
  };

  const addItem = (): void => {
    const id = crypto.randomUUID();
    state.pending = { id, offset: 0 };
    items.array.push([newItem('', 0, id)]);
  };

  /**
   * Typing within an item changes only its text: rebuilding then would lose the caret and an
   * ongoing composition. Anything else, and every change from elsewhere, rebuilds the rows.
   */
  const needsRender = (
    events: Y.YEvent<Y.AbstractType<unknown>>[],
    transaction: Y.Transaction,
  ): boolean => {
    if (!transaction.local || transaction.origin === REMOTE_ORIGIN) return true;
    if (!focusedField(list)) return true;
    return events.some(
      (event) =>
        event.target === items.array ||
        (event instanceof Y.YMapEvent &&
          (event.keysChanged.has('checked') || event.keysChanged.has('indent'))),
    );
  };

  const observer = (
    events: Y.YEvent<Y.AbstractType<unknown>>[],
    transaction: Y.Transaction,
  ): void => {
    items.forget(events);
    if (needsRender(events, transaction)) render();
  };

  container.append(list);
  // Observed from the start: the first render may repair duplicates, which renders again.
  items.array.observeDeep(observer);
  if (items.array.length === 0 && !readOnly) items.array.push([newItem()]);
  else render();

  return {
    destroy: () => items.array.unobserveDeep(observer),
    focus: () => {
      const first = [...list.querySelectorAll<HTMLTextAreaElement>('textarea.item-text')].find(
        (field) => !field.closest('.item')?.classList.contains('done'),
      );
      first?.focus();
    },
  };
}
