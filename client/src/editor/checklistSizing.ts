/**
 * The heights of a checklist's item fields in a long list. The style sheet lets the browser
 * skip drawing blocks of rows out of view, and measuring a field in such a block lays the page
 * out just for it: fields built there are measured when their block comes into view instead.
 */
import { fitFieldHeights } from './fieldHeight';

/** The class of the blocks that hold the rows (see rowBlocks). */
export const ROW_BLOCK = 'item-rows';

/** Whether the browser tells when the content of a block kept off-screen starts being drawn. */
const toldWhenDrawn = (): boolean =>
  typeof window !== 'undefined' && 'ContentVisibilityAutoStateChangeEvent' in window;

/** Fields whose rows are not drawn yet, so measuring them now would cost a layout each. */
function notDrawnYet(fields: readonly HTMLTextAreaElement[]): Set<HTMLTextAreaElement> {
  const block = fields[0]?.closest(`.${ROW_BLOCK}`);
  if (!block || !toldWhenDrawn() || getComputedStyle(block).contentVisibility !== 'auto') {
    return new Set();
  }
  return new Set(fields.filter((field) => !field.checkVisibility({ contentVisibilityAuto: true })));
}

/**
 * Sizes the fields of the rows built in `list`: those drawn now at once, the others as their
 * block comes into view. Answers the function that takes the fields just built.
 */
export function sizeBuiltFields(list: HTMLElement): (built: HTMLTextAreaElement[]) => void {
  /** Fields built while their block was out of view, measured when it comes into view. */
  const unsized = new WeakSet<HTMLTextAreaElement>();
  // The event does not bubble: it is caught on its way down.
  list.addEventListener(
    'contentvisibilityautostatechange',
    (event) => {
      if ((event as ContentVisibilityAutoStateChangeEvent).skipped) return;
      const inBlock = (event.target as Element).querySelectorAll<HTMLTextAreaElement>('.item-text');
      const waiting = [...inBlock].filter((field) => unsized.delete(field));
      if (waiting.length > 0) fitFieldHeights(waiting);
    },
    true,
  );
  return (built) => {
    const later = notDrawnYet(built);
    for (const field of later) unsized.add(field);
    fitFieldHeights(later.size === 0 ? built : built.filter((field) => !later.has(field)));
  };
}
