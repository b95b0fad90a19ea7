/**
 * The ENML form of a rendered note body: well-formed XML that other note programs accept.
 * Images stored beside the note become en-media elements, task items become en-todo marks, the
 * HTML-only parts (checkboxes, their labels, table column groups) go, and the rest is written
 * as XML with every empty element closed.
 */
import { escapeHtml } from '../../editor/htmlText';
import type { NoteForExport } from './exportNote';

/** Elements that HTML readers take as having no end tag; everything else keeps one. */
const VOID = new Set([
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
  'en-media',
  'en-todo',
]);

/** Turns the rendered body (which it changes) into ENML text for inside en-note. */
export function enmlBody(rendered: HTMLElement, note: NoteForExport): string {
  const hashes = new Map<string, string>();
  for (const stored of note.attachments.values()) hashes.set(encodeURI(stored.path), stored.md5);
  for (const img of [...rendered.querySelectorAll('img')]) {
    const hash = hashes.get(img.getAttribute('src') ?? '');
    if (hash === undefined) {
      img.remove();
      continue;
    }
    const media = rendered.ownerDocument.createElement('en-media');
    media.setAttribute('hash', hash);
    media.setAttribute('type', 'image/*');
    img.replaceWith(media);
  }
  // Innermost lists first, so an item's nested list is already in its final form.
  for (const list of [...rendered.querySelectorAll('ul[data-type="taskList"]')].reverse()) {
    list.replaceWith(...todoLines(list));
  }
  for (const gone of [...rendered.querySelectorAll('colgroup, input, label')]) gone.remove();
  let out = '';
  for (const child of rendered.childNodes) out += xmlOf(child);
  return out;
}

/**
 * A task list as the format's own checklist: one div per item that starts with an en-todo
 * mark and holds the item's first paragraph, followed by the item's further blocks.
 */
function todoLines(list: Element): Node[] {
  const doc = list.ownerDocument;
  const out: Node[] = [];
  for (const item of [...list.children]) {
    const todo = doc.createElement('en-todo');
    todo.setAttribute('checked', item.getAttribute('data-checked') === 'true' ? 'true' : 'false');
    const line = doc.createElement('div');
    line.append(todo);
    const holder = [...item.children].find((child) => child.localName === 'div') ?? item;
    const content = [...holder.childNodes].filter((node) => nameOf(node) !== 'label');
    const first = content[0];
    if (first && nameOf(first) === 'p') {
      line.append(...first.childNodes);
      content.shift();
    }
    out.push(line, ...content);
  }
  return out;
}

function nameOf(node: Node): string {
  return node.nodeName.toLowerCase();
}

function xmlOf(node: Node): string {
  if (node.nodeType === 3) return xmlEscape(node.nodeValue ?? '');
  if (node.nodeType !== 1) return '';
  const element = node as Element;
  const name = element.localName;
  let out = `<${name}`;
  for (const attribute of element.attributes) {
    out += ` ${attribute.name}="${xmlEscape(attribute.value)}"`;
  }
  if (VOID.has(name)) return `${out}/>`;
  out += '>';
  for (const child of element.childNodes) out += xmlOf(child);
  return `${out}</${name}>`;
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
  return escapeHtml(text.replace(NOT_XML, ''));
}
