/**
 * The height of the editor's growing text fields (the title and the checklist's items): a
 * field of one row that grows to show all its text, as a text area does not by itself.
 */

/**
 * Fits each field's height to its text. All are reset, then all measured, then all set: one
 * layout for the whole list, where measuring each in turn would lay the page out once per row.
 * A field whose text fits its one row keeps the height it has at auto, which is the same: the
 * common case then changes nothing that the page would have to lay out again.
 */
export function fitFieldHeights(fields: readonly HTMLTextAreaElement[]): void {
  for (const field of fields) if (field.style.height !== '') field.style.height = '';
  const heights = fields.map((field) => [field.scrollHeight, field.clientHeight] as const);
  fields.forEach((field, index) => {
    const [needed, shown] = heights[index]!;
    if (needed > shown) field.style.height = `${needed}px`;
  });
}

export function fitFieldHeight(field: HTMLTextAreaElement): void {
  fitFieldHeights([field]);
}
