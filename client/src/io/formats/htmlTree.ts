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
import { textValue } from '../../model/values';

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

/** Per node or mark type whose rule reads only the attributes, what its rule built. */
interface RuleCache {
  /** The type's attribute names: every node or mark of the type carries exactly these. */
  names: string[];
  /** By the inline flag, then by each attribute's value in turn; the last level holds it. */
  root: Map<unknown, unknown>;
  size: number;
}

const ruleCaches = new WeakMap<NodeType | MarkType, RuleCache | null>();
/** Attribute values that occur once (file ids, link addresses) should not fill memory. */
const MAX_CACHED_PER_TYPE = 2000;

function ruleCacheOf(type: NodeType | MarkType): RuleCache | null {
  let cache = ruleCaches.get(type);
  if (cache === undefined) {
    cache = ATTRIBUTE_RULES.has(type.name)
      ? { names: Object.keys(type.spec.attrs ?? {}), root: new Map(), size: 0 }
      : null;
    ruleCaches.set(type, cache);
  }
  return cache;
}

/**
 * What the render rule of a node or mark builds. Notes repeat the same few paragraphs, items
 * and marks thousands of times, and the editor library's rules merge attribute objects each
 * time, so for rules that depend on the attributes alone the output for equal attributes is
 * built once and copied. Values are told apart as a Map tells its keys apart, so "1", 1 and
 * true differ; a list or object value is not cached. The copies share their attribute
 * objects, which nothing changes.
 */
function renderRule(item: ProseMirrorNode | Mark, inline: boolean): Rendered {
  const cache = ruleCacheOf(item.type);
  if (!cache) return ruleOutput(item, inline);
  const attrs = item.attrs;
  const names = cache.names;
  for (const name of names) {
    const value: unknown = attrs[name];
    if ((typeof value === 'object' && value !== null) || typeof value === 'function') {
      return ruleOutput(item, inline);
    }
  }
  let level = cache.root;
  let key: unknown = inline;
  for (const name of names) {
    let next = level.get(key) as Map<unknown, unknown> | undefined;
    if (!next) level.set(key, (next = new Map()));
    level = next;
    key = attrs[name];
  }
  let template = level.get(key) as Rendered | undefined;
  if (!template) {
    template = ruleOutput(item, inline);
    freezeAttributes(template.root);
    level.set(key, template);
    if (++cache.size > MAX_CACHED_PER_TYPE) {
      cache.root = new Map();
      cache.size = 0;
    }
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
      // A peer's value may turn into no text at all (`String` throws on some objects).
      if (value !== null && value !== undefined) root.attrs[localName(name)] = textValue(value);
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

/**
 * Element text escaped as a DOM's innerHTML writes it (& < and > as entities), or with `quotes`
 * also the double quote, which gives what `escapeHtml` gives. One pass over the text; most
 * texts hold none of them and come back as they are.
 */
export function escapeText(text: string, quotes = false): string {
  let out = '';
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const entity =
      c === 38
        ? '&amp;'
        : c === 60
          ? '&lt;'
          : c === 62
            ? '&gt;'
            : c === 34 && quotes
              ? '&quot;'
              : undefined;
    if (entity === undefined) continue;
    out += text.slice(from, i) + entity;
    from = i + 1;
  }
  return from === 0 ? text : out + text.slice(from);
}

/** The tree as HTML text, as a DOM's innerHTML would write it. */
export function htmlOf(nodes: readonly HtmlNode[]): string {
  let out = '';
  for (const node of nodes) {
    if (typeof node === 'string') {
      out += escapeText(node);
      continue;
    }
    out += `<${node.tag}${attributesText(node.attrs, escapeHtml)}>`;
    if (VOID_ELEMENTS.has(node.tag)) continue;
    out += `${htmlOf(node.children)}</${node.tag}>`;
  }
  return out;
}

/**
 * The attributes as written in a start tag, each value escaped by `escape`. Rendered trees
 * share the (frozen) attribute objects of the rules built once, so their text is written once.
 */
export function attributesText(
  attrs: Readonly<Record<string, string>>,
  escape: (value: string) => string,
): string {
  if (!Object.isFrozen(attrs)) return writeAttributes(attrs, escape);
  let byEscape = writtenAttributes.get(escape);
  if (!byEscape) writtenAttributes.set(escape, (byEscape = new WeakMap()));
  let text = byEscape.get(attrs);
  if (text === undefined) byEscape.set(attrs, (text = writeAttributes(attrs, escape)));
  return text;
}

function writeAttributes(
  attrs: Readonly<Record<string, string>>,
  escape: (value: string) => string,
): string {
  let text = '';
  for (const name in attrs) text += ` ${name}="${escape(attrs[name]!)}"`;
  return text;
}

const writtenAttributes = new WeakMap<
  (value: string) => string,
  WeakMap<Readonly<Record<string, string>>, string>
>();
