/** Small helpers for walking and moving the nodes of a note being rewritten. */

/** The first child that shows something: white space between tags and comments do not. */
export function firstContent(element: Element): ChildNode | undefined {
  for (let node = element.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === 1) return node;
    if (node.nodeType === 3 && (node.textContent ?? '').trim() !== '') return node;
  }
  return undefined;
}

/** One node at a time: a spread of thousands of arguments can overflow the stack. */
export function appendAll(parent: ParentNode, nodes: readonly Node[]): void {
  for (const node of nodes) parent.appendChild(node);
}
