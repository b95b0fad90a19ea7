/**
 * ENML, the note format inside ENEX, turned into HTML the editor schema reads. All work happens
 * in a document of the page's HTML parser that is never shown: nothing in it loads or runs.
 */
import type { AttachmentInfo } from '../../files';

export const ENCRYPTED_TEXT = '[Encrypted text from Evernote: not imported]';

export interface EnmlHtml {
  html: string;
  /** Attachment ids that the HTML places itself. */
  placed: Set<string>;
  /** How many en-crypt elements were left out. */
  encrypted: number;
  /** How many en-media elements had no stored file to show. */
  unmatched: number;
}

const ATTACHMENT_ID = /^[0-9a-f-]{36}$/;
const SELF_CLOSING =
  /<(en-(?:todo|media|crypt))((?:\s+[^\s/>"'=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*)\s*\/>/gi;
const NESTED_BLOCKS = new Set([
  'DIV',
  'P',
  'UL',
  'OL',
  'TABLE',
  'H1',
  'H2',
  'H3',
  'BLOCKQUOTE',
  'PRE',
]);

/** `attachments` maps the lower-case MD5 of each stored file to what `addFile` gave back. */
export function enmlToHtml(
  enml: string,
  attachments: ReadonlyMap<string, AttachmentInfo>,
): EnmlHtml {
  const text = enml
    .replace(/<!DOCTYPE[^>]*>/i, '')
    .replace(/<\?xml[\s\S]*?\?>/i, '')
    .replace(SELF_CLOSING, '<$1$2></$1>');
  const doc = new DOMParser().parseFromString(text, 'text/html');
  const root = doc.querySelector('en-note') ?? doc.body;
  const result: EnmlHtml = { html: '', placed: new Set(), encrypted: 0, unmatched: 0 };

  for (const media of Array.from(root.querySelectorAll('en-media'))) {
    const info = attachments.get((media.getAttribute('hash') ?? '').toLowerCase());
    if (!info) {
      result.unmatched += 1;
      media.remove();
      continue;
    }
    const placeholder = doc.createElement('div');
    placeholder.setAttribute('data-attachment', '');
    placeholder.setAttribute('id', info.id);
    placeholder.setAttribute('name', info.name);
    placeholder.setAttribute('mime', info.mime);
    placeholder.setAttribute('size', String(info.size));
    // A block inside a paragraph would split it into empty paragraphs around the file.
    const parent = media.parentElement;
    if (parent && parent !== root && parent.nodeName === 'P' && onlyChild(parent, media)) {
      parent.replaceWith(placeholder);
    } else {
      media.replaceWith(placeholder);
    }
  }

  for (const crypt of Array.from(root.querySelectorAll('en-crypt'))) {
    crypt.replaceWith(doc.createTextNode(ENCRYPTED_TEXT));
    result.encrypted += 1;
  }

  for (let todo = root.querySelector('en-todo'); todo; todo = root.querySelector('en-todo')) {
    checkboxLine(doc, root, todo);
  }

  for (const list of Array.from(root.querySelectorAll('ul'))) {
    if (!/--en-todo\s*:\s*true/i.test(list.getAttribute('style') ?? '')) continue;
    list.setAttribute('data-type', 'taskList');
    for (const item of Array.from(list.children)) {
      const checked = /--en-checked\s*:\s*true/i.test(item.getAttribute('style') ?? '');
      item.setAttribute('data-type', 'taskItem');
      item.setAttribute('data-checked', checked ? 'true' : 'false');
      // Lines written as divs become paragraphs below; wrapping them too would nest paragraphs.
      if (!item.querySelector('p, div')) {
        const paragraph = doc.createElement('p');
        paragraph.append(...Array.from(item.childNodes));
        item.append(paragraph);
      }
    }
  }

  // Evernote writes each line as a div of its own.
  const holdsBlocks = elementsHoldingBlocks(root);
  for (const div of Array.from(root.querySelectorAll('div'))) {
    if (div.hasAttribute('data-attachment') || holdsBlocks.has(div)) continue;
    const paragraph = doc.createElement('p');
    paragraph.append(...Array.from(div.childNodes));
    div.replaceWith(paragraph);
  }

  for (const element of Array.from(root.querySelectorAll('[id]'))) {
    const id = element.getAttribute('id') ?? '';
    if (ATTACHMENT_ID.test(id)) result.placed.add(id);
  }
  result.html = root.innerHTML;
  return result;
}

/**
 * Every element with a block among its descendants, found in one pass from the innermost
 * elements out, so deeply nested notes cost no more than flat ones.
 */
function elementsHoldingBlocks(root: Element): Set<Element> {
  const holding = new Set<Element>();
  const all = Array.from(root.querySelectorAll('*'));
  for (let i = all.length - 1; i >= 0; i--) {
    const element = all[i]!;
    const parent = element.parentElement;
    if (parent && (NESTED_BLOCKS.has(element.nodeName) || holding.has(element)))
      holding.add(parent);
  }
  return holding;
}

function onlyChild(parent: Element, child: Element): boolean {
  return Array.from(parent.childNodes).every(
    (node) => node === child || (node.nodeType === 3 && (node.textContent ?? '').trim() === ''),
  );
}

/**
 * One checkbox line: the block around the checkbox becomes a task item, joining the task list
 * just before it, so consecutive lines make one list.
 */
function checkboxLine(doc: Document, root: Element, todo: Element): void {
  const parent = todo.parentElement;
  let block = parent?.closest('div, p, li') ?? parent;
  if (!block || block === root || !root.contains(block)) block = lineAround(doc, todo);
  const item = doc.createElement('li');
  item.setAttribute('data-type', 'taskItem');
  item.setAttribute('data-checked', todo.getAttribute('checked') === 'true' ? 'true' : 'false');
  todo.remove();
  const paragraph = doc.createElement('p');
  paragraph.append(...Array.from(block.childNodes).map((node) => node.cloneNode(true)));
  item.append(paragraph);
  const before = block.previousElementSibling;
  if (before?.nodeName === 'UL' && before.getAttribute('data-type') === 'taskList') {
    before.append(item);
    block.remove();
  } else {
    const list = doc.createElement('ul');
    list.setAttribute('data-type', 'taskList');
    list.append(item);
    block.replaceWith(list);
  }
}

/**
 * A checkbox written straight into the note, outside any block: its line is the checkbox and
 * what follows it up to the next checkbox, line break or block, gathered into a div in place.
 */
function lineAround(doc: Document, todo: Element): Element {
  const line = doc.createElement('div');
  todo.before(line);
  let node: ChildNode | null = todo;
  while (node) {
    const next: ChildNode | null = node.nextSibling;
    line.append(node);
    node = next;
    if (!node || isLineEnd(node)) break;
  }
  if (node?.nodeName === 'BR') node.remove();
  return line;
}

function isLineEnd(node: ChildNode): boolean {
  if (node.nodeType !== 1) return false;
  const name = node.nodeName;
  return (
    name === 'EN-TODO' ||
    name === 'BR' ||
    /^(DIV|P|UL|OL|LI|TABLE|H[1-6]|BLOCKQUOTE|PRE|HR)$/.test(name)
  );
}
