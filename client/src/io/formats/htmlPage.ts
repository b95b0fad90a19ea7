import { escapeHtml } from '../../editor/htmlText';
import type { NoteForExport } from './exportNote';
import { renderedBody } from './renderedBody';

/** A note as a self-contained HTML page, with no line breaks added. */
export function htmlFile(note: NoteForExport): string {
  const title = escapeHtml(note.title);
  return (
    '<!doctype html><html lang="en-GB"><head><meta charset="utf-8">' +
    `<title>${title}</title></head><body><h1>${title}</h1>${renderedBody(note).innerHTML}` +
    '</body></html>'
  );
}
