/**
 * The editor's HTML rendering as a light tree of elements and texts, built from the schema's
 * own render rules the way the editor library's DOM serializer builds DOM nodes (same elements,
 * attributes and mark nesting), but without a document: writing a thousand notes stays cheap,
 * and nothing can load or run. Texts are kept raw and escaped only when the tree is written.
 */
import { Mark } from '@tiptap/pm/model';
import type {
  Attrs,
  Fragment,
  MarkType,
  NodeType,
  Node as ProseMirrorNode,
} from '@tiptap/pm/model';
import { escapeHtml } from '../../editor/htmlText';

export interface HtmlElement {
  tag: string;
  /** In the order the render rules give them; null values are left out, as in the DOM. */
  attrs: Record<string, string>;
  children: HtmlNode[];
}

export type HtmlNode = string | HtmlElement;

export function element(
  tag: string,
  attrs: Record<string, string> = {},
  children: HtmlNode[] = [],
): HtmlElement {
  return { tag, attrs, children };
}

/** Renders a fragment of editor content, nesting marks across adjacent runs. */
export function renderFragment(fragment: Fragment, out: HtmlNode[] = []): HtmlNode[] {
  let top = out;
  const active: [Mark, HtmlNode[]][] = [];
  fragment.forEach((node) => {
    if (active.length > 0 || node.marks.length > 0) {
      let keep = 0;
      let rendered = 0;
      while (keep < active.length && rendered < node.marks.length) {
        const next = node.marks[rendered]!;
        if (!next.type.spec.toDOM) {
          rendered++;
          continue;
        }
        if (!next.eq(active[keep]![0]) || next.type.spec.spanning === false) break;
        keep++;
        rendered++;
      }
      while (keep < active.length) top = active.pop()![1];
      while (rendered < node.marks.length) {
        const mark = node.marks[rendered++]!;
        if (!mark.type.spec.toDOM) continue;
        const { root, content } = renderRule(mark, node.isInline);
        active.push([mark, top]);
        top.push(root);
        if (content) top = content.children;
      }
    }
    top.push(renderNode(node));
  });
  return out;
}

function renderNode(node: ProseMirrorNode): HtmlNode {
  if (node.isText) return node.text ?? '';
  if (!node.type.spec.toDOM) throw new RangeError(`The node ${node.type.name} has no HTML form.`);
  const { root, content } = renderRule(node, false);
  if (content) renderFragment(node.content, content.children);
  return root;
}

type Rendered = { root: HtmlNode; content?: HtmlElement };

/**
 * Rules that read nothing but the attributes of their node or mark (and the schema's fixed
 * options). A table's rule also reads its cells (for the column widths), so it is not here.
 */
const ATTRIBUTE_RULES = new Set([
  'paragraph',
  'heading',
  'blockquote',
  'codeBlock',
  'horizontalRule',
  'hardBreak',
  'bulletList',
  'orderedList',
  'listItem',
  'taskList',
  'taskItem',
  'tableRow',
  'tableCell',
  'tableHeader',
  'attachment',
  'bold',
  'italic',
  'underline',
  'strike',
  'code',
  'highlight',
  'link',
]);

/** A cache per node or mark type, from a key of its attributes to what its rule built. */
const renderedRules = new WeakMap<NodeType | MarkType, Map<string, Rendered>>();
/** Attribute values that occur once (file ids, link addresses) should not fill memory. */
const MAX_CACHED_PER_TYPE = 2000;

/**
 * What the render rule of a node or mark builds. Notes repeat the same few paragraphs, items
 * and marks thousands of times, and the editor library's rules merge attribute objects each
 * time, so for rules that depend on the attributes alone the output for equal attributes is
 * built once and copied. The copies share their attribute objects, which nothing changes.
 */
function renderRule(item: ProseMirrorNode | Mark, inline: boolean): Rendered {
  const type = item.type;
  const key = ATTRIBUTE_RULES.has(type.name) ? attributesKey(item.attrs, inline) : undefined;
  if (key === undefined) return ruleOutput(item, inline);
  let cache = renderedRules.get(type);
  if (!cache) renderedRules.set(type, (cache = new Map()));
  let template = cache.get(key);
  if (!template) {
    template = ruleOutput(item, inline);
    freezeAttributes(template.root);
    if (cache.size >= MAX_CACHED_PER_TYPE) cache.clear();
    cache.set(key, template);
  }
  const copy: Rendered = { root: '' };
  copy.root = copyOf(template.root, template.content, copy);
  return copy;
}

function ruleOutput(item: ProseMirrorNode | Mark, inline: boolean): Rendered {
  if (item instanceof Mark)
    return build(item.type.spec.toDOM!(item, inline), `mark ${item.type.name}`);
  return build(item.type.spec.toDOM!(item), `node ${item.type.name}`);
}

/**
 * A text that tells attribute values apart: strings in JSON form, other plain values by type,
 * so "1", 1 and true differ. Lists and objects are not keyed (their rule runs each time).
 */
function attributesKey(attrs: Attrs, inline: boolean): string | undefined {
  let key = inline ? 'i' : 'b';
  for (const name in attrs) {
    const value = attrs[name];
    if (typeof value === 'string') key += `,${JSON.stringify(value)}`;
    else if (
      value === null ||
      value === undefined ||
      typeof value === 'number' ||
      typeof value === 'boolean'
    )
      key += `,${String(value)}`;
    else return undefined;
  }
  return key;
}

function freezeAttributes(node: HtmlNode): void {
  if (typeof node === 'string') return;
  Object.freeze(node.attrs);
  node.children.forEach(freezeAttributes);
}

/** A copy of a rule's output with children of its own; the copy of its hole goes to `into`. */
function copyOf(node: HtmlNode, hole: HtmlElement | undefined, into: Rendered): HtmlNode {
  if (typeof node === 'string') return node;
  const children: HtmlNode[] = [];
  for (const child of node.children) children.push(copyOf(child, hole, into));
  const clone: HtmlElement = { tag: node.tag, attrs: node.attrs, children };
  if (node === hole) into.content = clone;
  return clone;
}

/** One render rule's output: its root and the element that takes the content ("hole"). */
function build(spec: unknown, what: string): Rendered {
  if (typeof spec === 'string') return { root: spec };
  if (!Array.isArray(spec)) throw new RangeError(`The ${what} renders to something not HTML text.`);
  const root = element(localName(String(spec[0])));
  let content: HtmlElement | undefined;
  let i = 1;
  const first: unknown = spec[1];
  if (first !== null && typeof first === 'object' && !Array.isArray(first)) {
    const attrs = first as Record<string, unknown>;
    for (const name in attrs) {
      const value = attrs[name];
      if (value !== null && value !== undefined) root.attrs[localName(name)] = String(value);
    }
    i = 2;
  }
  for (; i < spec.length; i++) {
    const child: unknown = spec[i];
    if (child === 0) {
      content = root;
      continue;
    }
    const inner = build(child, what);
    root.children.push(inner.root);
    content ??= inner.content;
  }
  return content ? { root, content } : { root };
}

/** A namespaced name is written "namespace name"; the text form keeps only the name. */
function localName(name: string): string {
  const space = name.lastIndexOf(' ');
  return space < 0 ? name : name.slice(space + 1);
}

/** Elements without an end tag in HTML. */
export const VOID_ELEMENTS = new Set([
  'area',
  'base',
  'br',
  'col',
  'embed',
  'hr',
  'img',
  'input',
  'link',
  'meta',
  'source',
  'track',
  'wbr',
]);

const TEXT_SPECIALS = /[&<>]/;

/** The tree as HTML text, as a DOM's innerHTML would write it. */
export function htmlOf(nodes: readonly HtmlNode[]): string {
  let out = '';
  for (const node of nodes) {
    if (typeof node === 'string') {
      out += TEXT_SPECIALS.test(node)
        ? node.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        : node;
      continue;
    }
    out += `<${node.tag}`;
    const attrs = node.attrs;
    for (const name in attrs) out += ` ${name}="${escapeHtml(attrs[name]!)}"`;
    out += '>';
    if (VOID_ELEMENTS.has(node.tag)) continue;
    out += `${htmlOf(node.children)}</${node.tag}>`;
  }
  return out;
}
