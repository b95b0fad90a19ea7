/**
 * A child of `el` and `clear`: a node, a text or a number, or a list of children nested to any
 * depth. null, undefined and false are left out, so that `cond && node` reads naturally.
 */
export type Child = Node | string | number | null | undefined | false | readonly Child[];

/**
 * Options of `el`: the class name, event listeners ("on" + event name), properties and
 * attributes, applied in the order written.
 */
export type ElOptions = Readonly<Record<string, unknown>>;

/** Names that always go to the property, because the attribute only holds the initial state. */
const LIVE_PROPERTIES = new Set(['value', 'checked', 'selected']);

/**
 * Applies each option by the first rule that fits: null, undefined and false set nothing;
 * "class" is the class name; "on…" with a function listens to the event named by the rest of the
 * key in lower case; value, checked and selected are properties; true is an empty attribute; a
 * non-text value for a property the element has (and a key without "-") is that property;
 * anything else is an attribute holding the value's text.
 */
export function applyOptions(element: Element, options: ElOptions): void {
  const target = element as unknown as Record<string, unknown>;
  for (const [key, value] of Object.entries(options)) {
    if (value === null || value === undefined || value === false) continue;
    if (key === 'class') element.setAttribute('class', String(value));
    else if (key.startsWith('on') && typeof value === 'function')
      element.addEventListener(key.slice(2).toLowerCase(), value as EventListener);
    else if (LIVE_PROPERTIES.has(key)) target[key] = value;
    else if (value === true) element.setAttribute(key, '');
    else if (key in element && !key.includes('-') && typeof value !== 'string') target[key] = value;
    else element.setAttribute(key, String(value));
  }
}

/** Appends children in order: lists flattened, texts and numbers as text nodes. */
export function appendChildren(parent: ParentNode, children: readonly Child[]): void {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) appendChildren(parent, child as readonly Child[]);
    else if (typeof child === 'string' || typeof child === 'number') parent.append(String(child));
    else if (child instanceof Node) parent.append(child);
    else throw new TypeError(`Not a node, text or number: ${String(child)}`);
  }
}

/** A new element of the tag, with the options applied and the children appended. */
export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  options?: ElOptions | null,
  ...children: Child[]
): HTMLElementTagNameMap[K];
export function el(tag: string, options?: ElOptions | null, ...children: Child[]): HTMLElement;
export function el(tag: string, options?: ElOptions | null, ...children: Child[]): HTMLElement {
  const element = document.createElement(tag);
  if (options) applyOptions(element, options);
  appendChildren(element, children);
  return element;
}

/** Replaces every child of the element by the given children (same rules as `el`). */
export function clear<E extends Element | DocumentFragment>(element: E, ...children: Child[]): E {
  element.replaceChildren();
  appendChildren(element, children);
  return element;
}
