import * as Y from 'yjs';
import { previewItem } from '../model/preview';
import type { PreviewItem } from '../model/records';
import { textValue } from '../model/values';

/** A checklist item's fields as this client reads them, whatever another client stored. */
export type ItemValues = PreviewItem;

/**
 * The item's fields as plain values. Another client may hold the text as a shared text, the
 * indent as a text; a shared type cannot move into another document (it would arrive empty),
 * so whatever goes from one document into another goes as these values.
 */
export function itemValues(item: Y.Map<unknown>): ItemValues {
  // The preview's reading, so a copy or a version put back holds what the card showed.
  return previewItem(item);
}

/** The item's id as text; empty when it has none. */
export const itemId = (item: Y.Map<unknown>): string => textValue(item.get('id'));

/** A new item, not yet in a document, holding the id and the values. */
export function newItem(id: string, { text, checked, indent }: ItemValues): Y.Map<unknown> {
  const item = new Y.Map<unknown>();
  item.set('id', id);
  item.set('text', text);
  item.set('checked', checked);
  item.set('indent', indent);
  return item;
}
