/**
 * What the parts of an open checklist share: its items, whether it can be edited, its list
 * element and drawn fields, whether the ticked items show, and the field a key asks to focus
 * once the rows are drawn again.
 */
import type { CaretTarget } from './checklistFocus';
import type { ChecklistItems } from './checklistItems';

export interface ChecklistState {
  items: ChecklistItems;
  readOnly: boolean;
  list: HTMLElement;
  /** The field drawn now for the item, if any. */
  fieldOf: (id: string) => HTMLTextAreaElement | undefined;
  showTicked: boolean;
  /** Where the focus goes after the next drawing, in place of where it is. */
  pending: CaretTarget | undefined;
}
