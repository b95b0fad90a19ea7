/**
 * Content of a note's body that the note schema does not know: an element or a mark that a
 * newer client or a collaborator's program wrote into the shared body. The editor binding
 * turns every element into the schema's node of the same name and every formatting attribute
 * into its mark, and deletes from the shared document whatever has no type, so opening such a
 * note would delete it for every device. Each unknown name found in the body gets a type of
 * its own here, under the same name with the same attributes, so the binding reads it and
 * writes it back as it was: shown as a read-only block (or inline part) holding its text, its
 * mark adding nothing to the look.
 */
import { flattenExtensions, Mark, Node } from '@tiptap/core';
import type { Extensions } from '@tiptap/core';
import type { Node as ProseMirrorNode, Schema } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { editorExtensions } from './extensions';
import { editorSchema } from './schema';

export interface UnknownContent {
  /** One type per unknown name that can have one. */
  extensions: Extensions;
  /** The names given types, to tell whether the body has gained others since. */
  signature: string;
  /** Text held straight in the body, outside any block: the binding cannot show it at all. */
  bareText: boolean;
}

/** What one element name looks like wherever the body holds it. */
interface ElementUse {
  inline: boolean;
  block: boolean;
  holdsInline: boolean;
  holdsContent: boolean;
  attributes: Set<string>;
}

interface MarkUse {
  attributes: Set<string>;
  /** Stored under a name with a hash suffix: a mark the other client lets overlap itself. */
  overlapping: boolean;
}

/** Reads the body, without recursion (a peer's body may nest thousands deep). */
export function unknownContentOf(body: Y.XmlFragment): UnknownContent {
  const { schema } = editorSchema();
  const elements = new Map<string, ElementUse>();
  const marks = new Map<string, MarkUse>();
  let bareText = false;
  const stack: [Y.XmlFragment | Y.XmlElement, boolean][] = [[body, false]];
  while (stack.length > 0) {
    const [parent, parentHoldsInline] = stack.pop()!;
    for (let child = parent.firstChild; child !== null; child = nextOf(child)) {
      if (child instanceof Y.XmlText) {
        if (parent === body) bareText = true;
        readMarks(child, schema, marks);
      } else if (child instanceof Y.XmlElement) {
        const type = schema.nodes[child.nodeName];
        const holdsInline = type ? type.inlineContent : holdsText(child);
        if (!type) useOf(elements, child, parentHoldsInline, holdsInline);
        stack.push([child, holdsInline]);
      }
    }
  }
  const reserved = reservedNames(schema);
  const extensions: Extensions = [];
  const names: string[] = [];
  for (const [name, use] of elements) {
    // A name used both inline and as a block has no one type; the binding keeps it unshown.
    if (!canName(name, reserved) || (use.inline && use.block)) continue;
    extensions.push(keptNode(name, use));
    names.push(`node ${name}`);
  }
  for (const [name, use] of marks) {
    if (!canName(name, reserved)) continue;
    extensions.push(keptMark(name, use));
    names.push(`mark ${name}`);
  }
  return { extensions, signature: names.sort().join('\n'), bareText };
}

/** The next sibling; a hook (which the binding never writes) ends the walk of its parent. */
function nextOf(type: unknown): Y.XmlElement | Y.XmlText | null {
  if (!(type instanceof Y.XmlElement || type instanceof Y.XmlText)) return null;
  return type.nextSibling as Y.XmlElement | Y.XmlText | null;
}

function holdsText(element: Y.XmlElement): boolean {
  for (let child = element.firstChild; child !== null; child = nextOf(child)) {
    if (child instanceof Y.XmlText) return true;
  }
  return false;
}

function useOf(
  uses: Map<string, ElementUse>,
  element: Y.XmlElement,
  inline: boolean,
  holdsInline: boolean,
): void {
  let use = uses.get(element.nodeName);
  if (!use) {
    use = {
      inline: false,
      block: false,
      holdsInline: false,
      holdsContent: false,
      attributes: new Set(),
    };
    uses.set(element.nodeName, use);
  }
  if (inline) use.inline = true;
  else use.block = true;
  if (holdsInline) use.holdsInline = true;
  if (element.length > 0) use.holdsContent = true;
  for (const key of Object.keys(element.getAttributes())) use.attributes.add(key);
}

/** The formatting attributes of a text, straight from its items: no text is built. */
function readMarks(text: Y.XmlText, schema: Schema, marks: Map<string, MarkUse>): void {
  for (let item = text._start; item !== null; item = item.right) {
    if (item.deleted || !(item.content instanceof Y.ContentFormat)) continue;
    const { key, value } = item.content;
    const name = markName(key);
    if (schema.marks[name] || value === null) continue;
    let use = marks.get(name);
    if (!use) marks.set(name, (use = { attributes: new Set(), overlapping: false }));
    if (name !== key) use.overlapping = true;
    if (typeof value === 'object') for (const attr of Object.keys(value)) use.attributes.add(attr);
  }
}

/** The binding stores a mark that may overlap itself as "<name>--<8 characters of hash>". */
const HASHED = /^(.*)--[a-zA-Z0-9+/=]{8}$/;

function markName(key: string): string {
  return HASHED.exec(key)?.[1] ?? key;
}

/**
 * Names a type cannot take: the schema's own node, mark and group names (a node named
 * "block" would take the place of every block in the schema's content rules), the names of
 * the editor's other extensions, and names an object already has.
 */
let reservedCache: Set<string> | undefined;

function reservedNames(schema: Schema): Set<string> {
  if (reservedCache) return reservedCache;
  const names = new Set<string>([...Object.keys(schema.nodes), ...Object.keys(schema.marks)]);
  for (const type of Object.values(schema.nodes)) {
    for (const group of (type.spec.group ?? '').split(' ')) names.add(group);
  }
  for (const extension of flattenExtensions(editorExtensions())) names.add(extension.name);
  for (const name of LIVE_EXTENSION_NAMES) names.add(name);
  reservedCache = names;
  return names;
}

/** The live editor's extensions beyond the note schema's list. */
const LIVE_EXTENSION_NAMES = [
  'localTrailingParagraph',
  'linksOnlyWhereTyped',
  'tabbedBlocks',
  'placeholder',
  'collaboration',
  'collaborationCaret',
  'ychange',
];

const NAME = /^[A-Za-z][A-Za-z0-9_-]*$/;

function canName(name: string, reserved: ReadonlySet<string>): boolean {
  return NAME.test(name) && !reserved.has(name) && !(name in Object.prototype);
}

/** Every attribute the body gives the name, kept as it is and never drawn into the page. */
function keptAttributes(
  names: ReadonlySet<string>,
): Record<string, { default: null; rendered: false }> {
  const out: Record<string, { default: null; rendered: false }> = {};
  for (const name of names) {
    if (name !== 'ychange') out[name] = { default: null, rendered: false };
  }
  return out;
}

export const UNKNOWN_CLASS = 'unknown-content';

function keptNode(name: string, use: ElementUse): Node {
  const content = use.holdsInline ? 'inline*' : use.holdsContent ? 'block*' : undefined;
  const tag = use.inline ? 'span' : 'div';
  return Node.create({
    name,
    group: use.inline ? 'inline' : 'block',
    inline: use.inline,
    ...(content ? { content } : {}),
    // One unit, like an attachment: nothing is typed inside, and it is never joined or split.
    atom: true,
    isolating: true,
    selectable: true,
    addAttributes: () => keptAttributes(use.attributes),
    // Nothing pasted becomes one: the type stands only for what the body already holds.
    parseHTML: () => [],
    renderHTML: () => (content ? [tag, { 'data-unknown': '' }, 0] : [tag, { 'data-unknown': '' }]),
    addNodeView:
      () =>
      ({ node }) =>
        keptNodeView(node, tag),
  });
}

/** The text it holds, shown as text and not editable. */
function keptNodeView(node: ProseMirrorNode, tag: 'span' | 'div') {
  const dom = document.createElement(tag);
  dom.className = UNKNOWN_CLASS;
  dom.contentEditable = 'false';
  dom.textContent = node.textBetween(0, node.content.size, '\n', ' ');
  return { dom, ignoreMutation: () => true };
}

function keptMark(name: string, use: MarkUse): Mark {
  return Mark.create({
    name,
    // Text typed at its edge does not take it on.
    inclusive: false,
    ...(use.overlapping ? { excludes: '' } : {}),
    addAttributes: () => keptAttributes(use.attributes),
    parseHTML: () => [],
    renderHTML: () => ['span', { 'data-unknown-mark': '' }, 0],
  });
}
