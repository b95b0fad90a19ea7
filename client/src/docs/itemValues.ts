import * as Y from 'yjs';

/** A checklist item's fields as this client reads them, whatever another client stored. */
export interface ItemValues {
  text: string;
  checked: boolean;
  indent: number;
}

const asText = (value: unknown): string =>
  value === undefined || value === null ? '' : String(value);

/**
 * The item's fields as plain values. Another client may hold the text as a shared text, the
 * indent as a text; a shared type cannot move into another document (it would arrive empty),
 * so whatever goes from one document into another goes as these values.
 */
export function itemValues(item: Y.Map<unknown>): ItemValues {
  const indent = Number(item.get('indent') ?? 0);
  return {
    text: asText(item.get('text')),
    // Only true ticks an item, as the list and the checklist show it.
    checked: item.get('checked') === true,
    indent: Number.isFinite(indent) ? indent : 0,
  };
}

/** The item's id as text; empty when it has none. */
export const itemId = (item: Y.Map<unknown>): string => asText(item.get('id'));

/** A new item, not yet in a document, holding the id and the values. */
export function newItem(id: string, { text, checked, indent }: ItemValues): Y.Map<unknown> {
  const item = new Y.Map<unknown>();
  item.set('id', id);
  item.set('text', text);
  item.set('checked', checked);
  item.set('indent', indent);
  return item;
}
