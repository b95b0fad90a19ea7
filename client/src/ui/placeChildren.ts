/**
 * Makes the parent's children exactly these elements, in order. What the parent already holds
 * at its start and at its end stays where it is; only the part between is replaced. Nothing
 * kept is taken out and put back, so the web view lays out only what changed and a scrolled
 * parent keeps its offset without being asked. An element may have moved to another parent
 * since (a card whose note was pinned, say), so the parent's own children count.
 */
export function placeChildren(parent: Element, elements: readonly Element[]): void {
  const children = parent.children;
  const count = children.length;
  let start = 0;
  while (start < count && start < elements.length && children[start] === elements[start]) {
    start += 1;
  }
  let end = 0;
  while (
    end < count - start &&
    end < elements.length - start &&
    children[count - 1 - end] === elements[elements.length - 1 - end]
  ) {
    end += 1;
  }
  if (start === count && start === elements.length) return;
  const next = end > 0 ? children[count - end]! : null;
  for (let i = count - end - 1; i >= start; i--) children[i]!.remove();
  const between = elements.slice(start, elements.length - end);
  if (next) next.before(...between);
  else parent.append(...between);
}
