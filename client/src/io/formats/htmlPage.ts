import { escapeHtml } from '../../editor/htmlText';
import type { NoteForExport } from './exportNote';
import { htmlOf } from './htmlTree';
import type { HtmlNode } from './htmlTree';
import { renderedBody } from './renderedBody';

/**
 * A note as a self-contained HTML page, with no line breaks added. `body` is the note's
 * `renderedBody`, for a caller that also writes the ENEX note from it.
 */
export function htmlFile(
  note: NoteForExport,
  body: readonly HtmlNode[] = renderedBody(note),
): string {
  const title = escapeHtml(note.title);
  return (
    '<!doctype html><html lang="en-GB"><head><meta charset="utf-8">' +
    `<title>${title}</title></head><body><h1>${title}</h1>${htmlOf(body)}` +
    '</body></html>'
  );
}
