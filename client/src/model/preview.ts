import * as Y from 'yjs';
import { boundedTags, cutText, INDEXED_TITLE_LENGTH, NAME_LENGTH } from './bounds';
import type { NotePreview, NoteRecord, PreviewFile, PreviewItem } from './records';
import { fieldValue } from './registers';
import { normalise } from './search';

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
  // A root the document lacks reads as empty: asking for it would make one, which for a pulled
  // note's throwaway document is work for nothing (most notes have a body or items, not both).
  const has = (name: string) => doc.share.has(name);
  const title = has('title') ? doc.getText('title').toString() : '';
  const files: PreviewFile[] = [];
  const text = has('body') ? bodyText(doc.getXmlFragment('body'), files) : '';
  const items = has('items') ? checklistItems(doc.getArray('items')) : [];
  const tags = note ? fieldValue<unknown>(note.u, 'tags', []) : [];
  const search = normalise(
    [
      cutText(title, INDEXED_TITLE_LENGTH),
      text,
      items.map((item) => item.text).join(' '),
      boundedTags(tags)
        .map((tag) => cutText(tag, NAME_LENGTH))
        .join(' '),
      files.map((file) => cutText(file.name, NAME_LENGTH)).join(' '),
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

/** The whole body as plain text; attachments are collected into files instead. */
export function bodyText(body: Y.XmlFragment, files: PreviewFile[]): string {
  const pieces: string[] = [];
  for (const child of body.toArray()) visit(child, pieces, files);
  return pieces
    .join('')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

type BodyNode = Y.XmlElement | Y.XmlText | Y.XmlHook | Y.XmlFragment;

const LINE_BLOCKS = new Set(['paragraph', 'heading', 'codeBlock', 'horizontalRule', 'tableRow']);

function visit(node: BodyNode, pieces: string[], files: PreviewFile[]): void {
  if (node instanceof Y.XmlText) {
    pieces.push(plainText(node));
    return;
  }
  if (node instanceof Y.XmlElement) {
    visitElement(node, pieces, files);
    return;
  }
  if (node instanceof Y.XmlFragment) {
    for (const child of node.toArray()) visit(child, pieces, files);
  }
}

function visitElement(element: Y.XmlElement, pieces: string[], files: PreviewFile[]): void {
  const name = element.nodeName;
  if (name === 'attachment') {
    files.push({
      id: asText(element.getAttribute('id')),
      name: asText(element.getAttribute('name')),
      mime: asText(element.getAttribute('mime')),
    });
    return;
  }
  if (name === 'hardBreak') {
    pieces.push('\n');
    return;
  }
  const innerPieces: string[] = [];
  for (const child of element.toArray()) visit(child, innerPieces, files);
  const inner = innerPieces.join('');
  if (LINE_BLOCKS.has(name)) pieces.push(inner, '\n');
  else if (name === 'listItem') pieces.push('• ', withoutTrailingBreaks(inner), '\n');
  else if (name === 'taskItem') {
    const checked = element.getAttribute('checked') as unknown;
    const box = checked === true || checked === 'true' ? '☑ ' : '☐ ';
    pieces.push(box, withoutTrailingBreaks(inner), '\n');
  } else if (name === 'tableCell' || name === 'tableHeader') {
    pieces.push(withoutTrailingBreaks(inner), '\t');
  } else pieces.push(inner);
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
    if (!(item instanceof Y.Map)) continue;
    const indent = Number(item.get('indent') ?? 0);
    out.push({
      text: asText(item.get('text')),
      // Only true ticks an item: a peer's "false" text or a 0 must not read as done.
      checked: item.get('checked') === true,
      indent: Number.isFinite(indent) ? indent : 0,
    });
  }
  return out;
}

function asText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}
