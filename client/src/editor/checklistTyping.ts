/**
 * Typing in a checklist item: the text goes into the item as it is typed, and a paste of
 * several lines becomes an item a line, the blank ones left out.
 */
import type { ChecklistState } from './checklistState';
import { indentOf, newItem } from './checklistItems';
import { showTextKeepingCaret } from './fieldCaret';
import { fitFieldHeight } from './fieldHeight';

export function typeInItem(state: ChecklistState, id: string, field: HTMLTextAreaElement): void {
  const { items } = state;
  const item = items.itemOf(id);
  if (!item) return;
  const value = field.value;
  if (!value.includes('\n')) {
    items.doc.transact(() => {
      items.claim(item);
      item.set('text', value);
    });
    fitFieldHeight(field);
    return;
  }
  const [first = '', ...rest] = value.split('\n');
  const added = rest
    .filter((piece) => piece.trim() !== '')
    .map((piece) => newItem(piece.trim(), indentOf(item)));
  items.doc.transact(() => {
    items.claim(item);
    item.set('text', first);
    if (added.length > 0) items.array.insert(items.indexOf(id) + 1, added);
  });
  // A paste of lines that were all blank leaves no new item and so no rebuild: the field
  // would keep showing the line feeds the item does not hold.
  if (field.value !== first && state.fieldOf(id) === field) {
    showTextKeepingCaret(field, first, field.selectionStart ?? first.length);
  }
}
