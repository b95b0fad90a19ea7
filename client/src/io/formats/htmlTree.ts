/**
 * The editor's HTML rendering as a light tree of elements and texts, built from the schema's
 * own render rules the way the editor library's DOM serializer builds DOM nodes (same elements,
 * attributes and mark nesting), but without a document: writing a thousand notes stays cheap,
 * and nothing can load or run. Texts are kept raw and escaped only when the tree is written.
 */
import type { Fragment, Mark, Node as ProseMirrorNode } from '@tiptap/pm/model';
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
export function renderFragment(fragment: Fragment): HtmlNode[] {
  const out: HtmlNode[] = [];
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
        const toDOM = mark.type.spec.toDOM;
        if (!toDOM) continue;
        const { root, content } = build(toDOM(mark, node.isInline), `mark ${mark.type.name}`);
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
  const toDOM = node.type.spec.toDOM;
  if (!toDOM) throw new RangeError(`The node ${node.type.name} has no HTML form.`);
  const { root, content } = build(toDOM(node), `node ${node.type.name}`);
  if (content) content.children.push(...renderFragment(node.content));
  return root;
}

/** One render rule's output: its root and the element that takes the content ("hole"). */
function build(spec: unknown, what: string): { root: HtmlNode; content?: HtmlElement } {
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
const TEXT_SPECIALS_ALL = /[&<>]/g;
const ENTITIES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };

/** The tree as HTML text, as a DOM's innerHTML would write it. */
export function htmlOf(nodes: readonly HtmlNode[]): string {
  let out = '';
  for (const node of nodes) {
    if (typeof node === 'string') {
      out += node.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
      continue;
    }
    out += `<${node.tag}`;
    for (const [name, value] of Object.entries(node.attrs))
      out += ` ${name}="${escapeHtml(value)}"`;
    out += '>';
    if (VOID_ELEMENTS.has(node.tag)) continue;
    out += `${htmlOf(node.children)}</${node.tag}>`;
  }
  return out;
}
