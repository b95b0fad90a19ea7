/**
 * The caret of the editor's text fields (the title and the checklist's items) across a change
 * of their text from elsewhere: a redraw, another device's edit or a cleaned paste. The field
 * keeps its focus and its caret stays where it was, as far as the new text reaches.
 */

/** Shows the text in the field, the caret at `caret` or at the end of a shorter text. */
export function showTextKeepingCaret(
  field: HTMLTextAreaElement,
  text: string,
  caret: number = field.selectionStart,
): void {
  const at = Math.min(caret, text.length);
  field.value = text;
  field.setSelectionRange(at, at);
}

/**
 * Focuses the field with the caret at `offset` (or its end). A field that has them already is
 * left alone: focusing again would only cost the page a redraw of the caret.
 */
export function focusAt(field: HTMLTextAreaElement, offset: number): void {
  const at = Math.min(offset, field.value.length);
  if (document.activeElement !== field) field.focus();
  if (field.selectionStart !== at || field.selectionEnd !== at) field.setSelectionRange(at, at);
}
