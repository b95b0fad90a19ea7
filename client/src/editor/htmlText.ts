/** Small builders of HTML text, for importers that hand their notes to `htmlToBody`. */
import type { AttachmentInfo } from '../files';

/**
 * Escapes a text for use as element text or as a double-quoted attribute value. The ampersand
 * goes first so the entities made after it are not escaped again.
 */
export function escapeHtml(text: string): string {
  if (!SPECIALS.test(text)) return text;
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const SPECIALS = /[&<>"]/;

/** One paragraph per line of a plain text; lines end at line feeds only. */
export function textToParagraphs(text: string): string {
  return text
    .split('\n')
    .map((line) => `<p>${escapeHtml(line)}</p>`)
    .join('');
}

/** The placeholder of a stored file, which parses into an "attachment" node. */
export function attachmentHtml({ id, name, mime, size }: AttachmentInfo): string {
  return (
    `<div data-attachment="" id="${escapeHtml(id)}" name="${escapeHtml(name)}"` +
    ` mime="${escapeHtml(mime)}" size="${Number(size)}"></div>`
  );
}
