/**
 * The ENML form of a rendered note body: well-formed XML that other note programs accept.
 * Images stored beside the note become en-media elements, task items and a checklist's items
 * become en-todo marks, the HTML-only parts (checkboxes, their labels, table column groups) go,
 * and the rest is written as XML with every void element closed.
 */
import type { NoteForExport } from './exportNote';
import { attributesText, element, escapeText, VOID_ELEMENTS } from './htmlTree';
import type { HtmlElement, HtmlNode } from './htmlTree';

const LEFT_OUT = new Set(['colgroup', 'input', 'label']);

/** The ENML text inside en-note for a rendered body. */
export function enmlBody(rendered: readonly HtmlNode[], note: NoteForExport): string {
  const hashes = new Map<string, string>();
  for (const stored of note.attachments.values()) hashes.set(encodeURI(stored.path), stored.md5);
  return enmlOf(withChecklistTicks(rendered, note), hashes);
}

/**
 * A checklist note's rendering starts with its items as a list of ☑ and ☐ lines, which suits a
 * page; in ENML they become the format's own checkboxes instead, so that a program reading the
 * file (this one's import too) gets ticks it can use rather than bullets with box characters.
 */
function withChecklistTicks(
  rendered: readonly HtmlNode[],
  note: NoteForExport,
): readonly HtmlNode[] {
  const [first, ...rest] = rendered;
  if (
    note.kind !== 'list' ||
    first === undefined ||
    typeof first === 'string' ||
    first.tag !== 'ul'
  ) {
    return rendered;
  }
  const lines = note.items.map((item) =>
    element('div', {}, [element('en-todo', { checked: String(item.checked) }), item.text]),
  );
  return [...lines, ...rest];
}

/**
 * The ENML of a rendered tree, written as it is converted: only a task list is first turned
 * into its lines as a tree of its own, so the rest of a note is not copied before writing.
 */
function enmlOf(nodes: readonly HtmlNode[], hashes: ReadonlyMap<string, string>): string {
  let out = '';
  for (const node of nodes) {
    if (typeof node === 'string') {
      out += xmlEscape(node);
      continue;
    }
    if (LEFT_OUT.has(node.tag)) continue;
    if (node.tag === 'img') {
      const hash = hashes.get(node.attrs['src'] ?? '');
      if (hash !== undefined) out += `<en-media hash="${xmlEscape(hash)}" type="image/*"/>`;
      continue;
    }
    if (node.tag === 'ul' && node.attrs['data-type'] === 'taskList') {
      out += xmlOf(todoLines(toEnml(node.children, hashes)));
      continue;
    }
    out += startTag(node);
    out += XML_VOID.has(node.tag) ? '/>' : `>${enmlOf(node.children, hashes)}</${node.tag}>`;
  }
  return out;
}

/** The tree converted, for a task list whose lines are rearranged before they are written. */
function toEnml(nodes: readonly HtmlNode[], hashes: ReadonlyMap<string, string>): HtmlNode[] {
  const out: HtmlNode[] = [];
  for (const node of nodes) {
    if (typeof node === 'string') {
      out.push(node);
      continue;
    }
    if (LEFT_OUT.has(node.tag)) continue;
    if (node.tag === 'img') {
      const hash = hashes.get(node.attrs['src'] ?? '');
      if (hash !== undefined) out.push(element('en-media', { hash, type: 'image/*' }));
      continue;
    }
    const children = toEnml(node.children, hashes);
    if (node.tag === 'ul' && node.attrs['data-type'] === 'taskList') {
      out.push(...todoLines(children));
      continue;
    }
    out.push(element(node.tag, node.attrs, children));
  }
  return out;
}

/**
 * A task list as the format's own checklist: per item, a div that starts with an en-todo mark
 * and holds the item's first paragraph, followed by the item's further blocks (a nested task
 * list thus follows as more such lines).
 */
function todoLines(items: HtmlNode[]): HtmlNode[] {
  const out: HtmlNode[] = [];
  items.forEach((item) => {
    if (typeof item === 'string') return;
    const checked = item.attrs['data-checked'] === 'true';
    const holder = item.children.find(
      (child): child is HtmlElement => typeof child !== 'string' && child.tag === 'div',
    );
    const content = [...(holder ?? item).children];
    const line = element('div', {}, [element('en-todo', { checked: String(checked) })]);
    const first = content[0];
    if (first !== undefined && typeof first !== 'string' && first.tag === 'p') {
      line.children.push(...first.children);
      content.shift();
    }
    out.push(line, ...content);
  });
  return out;
}

const XML_VOID = new Set([...VOID_ELEMENTS, 'en-media', 'en-todo']);

function xmlOf(nodes: readonly HtmlNode[]): string {
  let out = '';
  for (const node of nodes) {
    if (typeof node === 'string') {
      out += xmlEscape(node);
      continue;
    }
    out += startTag(node);
    // Empty elements that HTML readers expect to close keep their end tag: a bare <p/> would
    // read as an unclosed paragraph there.
    out += XML_VOID.has(node.tag) ? '/>' : `>${xmlOf(node.children)}</${node.tag}>`;
  }
  return out;
}

/** An element's start tag without its closing ">". */
function startTag(node: HtmlElement): string {
  return `<${node.tag}${attributesText(node.attrs, xmlEscape)}`;
}

/**
 * Characters XML 1.0 does not allow at all (most controls, lone surrogates, U+FFFE, U+FFFF):
 * a document holding one is not well-formed, so they are left out.
 */
const NOT_XML =
  /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/**
 * A text as XML character data or attribute value: escaped as `escapeHtml` does, and without
 * the characters XML cannot hold.
 */
export function xmlEscape(text: string): string {
  return escapeText(NEEDS_CLEANING.test(text) ? text.replace(NOT_XML, '') : text, true);
}

/** Whether a text may hold a character of `NOT_XML`: a quick test before the costly one. */
const NEEDS_CLEANING = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ud800-\udfff\ufffe\uffff]/;
