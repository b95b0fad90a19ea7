/**
 * ENML, the note format inside ENEX, turned into HTML the editor schema reads. All work happens
 * in a document of the page's HTML parser that is never shown: nothing in it loads or runs.
 */
import type { AttachmentInfo } from '../../files';
import { checkboxLines, styledChecklists, taskListsOfTasks } from './enmlCheckboxes';
import { keepListNesting } from './enmlNesting';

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

  checkboxLines(doc, root);
  styledChecklists(doc, root);
  // Before lists are cut into runs of tasks and plain items: an item that only holds a nested
  // list has no kind of its own and goes with the item before it.
  keepListNesting(doc, root);
  taskListsOfTasks(doc, root);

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
