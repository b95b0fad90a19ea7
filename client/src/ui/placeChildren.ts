/**
 * Makes the parent's children exactly the wanted elements, in order, moving as few as it can:
 * an element that stays where it was is not touched, so it keeps its focus and its laid-out
 * size, the web view lays out only what changed, and a scrolled parent keeps its offset without
 * being asked. An element may have moved to another parent since (a card whose note was
 * pinned, say); it is taken from there.
 */
export function placeChildren(parent: Element, wanted: readonly Element[]): void {
  const keep = new Set<Element>(wanted);
  for (const child of [...parent.children]) if (!keep.has(child)) child.remove();
  // Walked by siblings: indexing the live child list after each move costs a walk of its own.
  let current = parent.firstElementChild;
  for (const node of wanted) {
    if (current === node) {
      current = node.nextElementSibling;
    } else if (current && current.nextElementSibling === node) {
      // One node moved away from here: send it to the end, where its turn will fetch it.
      parent.append(current);
      current = node.nextElementSibling;
    } else {
      parent.insertBefore(node, current);
    }
  }
}
