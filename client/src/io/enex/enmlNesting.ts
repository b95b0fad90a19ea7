/**
 * Nested lists as Evernote writes them, kept nested in the editor's lists. Evernote puts a
 * nested list in a list item of its own, where the editor's list items begin with a line: such
 * a list joins the item before it, as it looks in Evernote. (A list written straight inside a
 * list the editor's parser already puts into the item before it.)
 */
import { appendAll, firstContent } from './enmlNodes';

export function keepListNesting(doc: Document, root: Element): void {
  for (const item of Array.from(root.querySelectorAll('li'))) {
    if (!beginsWithList(item)) continue;
    const before = item.previousElementSibling;
    if (before?.nodeName === 'LI') {
      appendAll(before, Array.from(item.childNodes));
      item.remove();
    } else {
      // The first item of a list has no item before it; the editor's needs a line before the
      // nested list, so it gets an empty one.
      item.prepend(doc.createElement('p'));
    }
  }
}

function isList(element: Element): boolean {
  return element.nodeName === 'UL' || element.nodeName === 'OL';
}

/** Whether an item's first content is a list, also inside divs that only wrap it. */
function beginsWithList(item: Element): boolean {
  let first = firstContent(item);
  while (first?.nodeName === 'DIV') first = firstContent(first as Element);
  return first !== undefined && first.nodeType === 1 && isList(first as Element);
}
