import * as Y from 'yjs';
import type { NotePreview, NoteRecord, PreviewFile, PreviewItem } from './records';
import { noteTags } from './fields';
import { normalise } from './search';
import { isTrue, numberValue, textValue } from './values';

export const PREVIEW_TEXT_LENGTH = 3000;
export const PREVIEW_ITEM_COUNT = 200;

/** The preview of a note whose document has not arrived yet. */
export function emptyPreview(): NotePreview {
  return { title: '', text: '', items: [], files: [], search: '' };
}

/**
 * The note's plain-text digest. The record, when given, supplies the tags for the search text.
 * Missing attributes and item values fall back to empty text, false and 0.
 */
export function computePreview(doc: Y.Doc, note?: Pick<NoteRecord, 'u'>): NotePreview {
  const files: PreviewFile[] = [];
  const title = readable(doc, 'title', Y.Text) ? doc.getText('title').toString() : '';
  const body = readable(doc, 'body', Y.XmlFragment);
  const text = body ? bodyText(doc.getXmlFragment('body'), files) : '';
  const items = readable(doc, 'items', Y.Array) ? checklistItems(doc.getArray('items')) : [];
  const tags = note ? noteTags(note) : [];
  const search = normalise(
    [
      title,
      text,
      items.map((item) => item.text).join(' '),
      tags.join(' '),
      files.map((file) => file.name).join(' '),
    ].join(' '),
  );
  return {
    title,
    text: text.slice(0, PREVIEW_TEXT_LENGTH),
    items: items.slice(0, PREVIEW_ITEM_COUNT),
    files,
    search,
  };
}

/**
 * Whether the document holds the root and it can be read as that type. A root the document
 * lacks reads as empty: asking for it would make one, which for a pulled note's throwaway
 * document is work for nothing (most notes have a body or items, not both). A root already
 * taken as another type cannot be asked for as this one (Yjs throws), and reads as empty too.
 */
function readable(doc: Y.Doc, name: string, type: abstract new () => object): boolean {
  const root = doc.share.get(name);
  return root !== undefined && (root.constructor === Y.AbstractType || root instanceof type);
}

/** The whole body as plain text; attachments are collected into files instead. */
export function bodyText(body: Y.XmlFragment, files: PreviewFile[]): string {
  return walkBody(body, files)
    .join('')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

type BodyNode = Y.XmlElement | Y.XmlText | Y.XmlHook | Y.XmlFragment;

const LINE_BLOCKS = new Set(['paragraph', 'heading', 'codeBlock', 'horizontalRule', 'tableRow']);

/** An element being walked: its children, the next to visit, where its inner text begins. */
interface Open {
  element: Y.XmlElement | undefined;
  children: unknown[];
  next: number;
  start: number;
}

/**
 * The body's pieces of text, in order. The walk keeps its own stack rather than recursing, so
 * a body nested thousands of levels deep (another client may write one) reads like any other;
 * and every element's text is the run of pieces after the place kept for its prefix, so no
 * level copies the text of the levels inside it.
 */
function walkBody(body: Y.XmlFragment, files: PreviewFile[]): string[] {
  const pieces: string[] = [];
  const stack: Open[] = [{ element: undefined, children: body.toArray(), next: 0, start: 0 }];
  while (stack.length > 0) {
    const open = stack[stack.length - 1]!;
    if (open.next === open.children.length) {
      stack.pop();
      if (open.element) closeElement(open.element, open.start, pieces);
      continue;
    }
    const node = open.children[open.next++] as BodyNode;
    if (node instanceof Y.XmlText) {
      pieces.push(plainText(node));
    } else if (node instanceof Y.XmlElement) {
      const name = node.nodeName;
      if (name === 'attachment') files.push(attachmentOf(node));
      else if (name === 'hardBreak') pieces.push('\n');
      else {
        // The place of the element's prefix ("• ", "☑ "), filled in when it closes.
        pieces.push('');
        stack.push({ element: node, children: node.toArray(), next: 0, start: pieces.length });
      }
    } else if (node instanceof Y.XmlFragment) {
      // A fragment inside the body adds its children's text as they are.
      stack.push({ element: undefined, children: node.toArray(), next: 0, start: pieces.length });
    }
  }
  return pieces;
}

/**
 * Adds what an element adds around its inner text, which is the run of pieces from `start` on;
 * the piece before it is the place kept for the element's prefix.
 */
function closeElement(element: Y.XmlElement, start: number, pieces: string[]): void {
  const name = element.nodeName;
  if (LINE_BLOCKS.has(name)) pieces.push('\n');
  else if (name === 'listItem') closeLine('• ', start, pieces, '\n');
  else if (name === 'taskItem') {
    const checked = element.getAttribute('checked') as unknown;
    closeLine(checked === true || checked === 'true' ? '☑ ' : '☐ ', start, pieces, '\n');
  } else if (name === 'tableCell' || name === 'tableHeader') closeLine('', start, pieces, '\t');
}

/** The prefix, the inner text without its trailing line breaks, then the ending. */
function closeLine(prefix: string, start: number, pieces: string[], ending: string): void {
  pieces[start - 1] = prefix;
  while (pieces.length > start) {
    const last = pieces[pieces.length - 1]!;
    const kept = withoutTrailingBreaks(last);
    if (kept !== '') {
      pieces[pieces.length - 1] = kept;
      break;
    }
    pieces.pop();
  }
  pieces.push(ending);
}

function attachmentOf(element: Y.XmlElement): PreviewFile {
  return {
    id: textValue(element.getAttribute('id')),
    name: textValue(element.getAttribute('name')),
    mime: textValue(element.getAttribute('mime')),
  };
}

/** The inserted characters of a text node; embeds and formatting add nothing. */
function plainText(text: Y.XmlText): string {
  let out = '';
  for (const op of text.toDelta() as { insert?: unknown }[]) {
    if (typeof op.insert === 'string') out += op.insert;
  }
  return out;
}

function withoutTrailingBreaks(text: string): string {
  return text.replace(/\n+$/, '');
}

function checklistItems(items: Y.Array<unknown>): PreviewItem[] {
  const out: PreviewItem[] = [];
  for (const item of items.toArray()) {
    if (item instanceof Y.Map) out.push(previewItem(item));
  }
  return out;
}

/**
 * An item as the preview shows it. Only true ticks an item (a peer's "false" text or a 0 must
 * not read as done), and a value of another type reads as the empty text or indent 0.
 */
export function previewItem(item: Y.Map<unknown>): PreviewItem {
  return {
    text: textValue(item.get('text')),
    checked: isTrue(item.get('checked')),
    indent: numberValue(item.get('indent')),
  };
}
