/** ENEX, the XML export format of Evernote: note elements, resources and the file around them. */
import { base64Of } from './base64';
import { enmlBody, xmlEscape } from './enml';
import type { NoteForExport } from './exportNote';
import type { HtmlNode } from './htmlTree';
import { renderedBody } from './renderedBody';

/** Where the format's owner publishes the document type definitions. */
export const ENEX_DTD_HOST = 'http://xml.evernote.com/pub/';

/** ENEX times: UTC as YYYYMMDDTHHMMSSZ. */
export function enexTime(ms: number): string {
  return new Date(ms)
    .toISOString()
    .replace(/\.\d+Z$/, 'Z')
    .replace(/[-:]/g, '');
}

/** An attachment as a resource element: its bytes as one base64 stream, its type and name. */
export function enexResource(file: { bytes: Uint8Array; mime: string; name: string }): string {
  return (
    `<resource><data encoding="base64">${base64Of(file.bytes)}</data>` +
    `<mime>${xmlEscape(file.mime || 'application/octet-stream')}</mime>` +
    `<resource-attributes><file-name>${xmlEscape(file.name)}</file-name></resource-attributes>` +
    '</resource>'
  );
}

/**
 * A note as an ENEX note element, its ENML inside a CDATA section. `rendered` is the note's
 * `renderedBody`, for a caller that also writes the HTML page from it.
 */
export function enexNote(
  note: NoteForExport,
  rendered: readonly HtmlNode[] = renderedBody(note),
): string {
  const enml = enmlBody(rendered, note);
  const body = enml.includes(']]>') ? enml.replace(/]]>/g, ']]&gt;') : enml;
  const content =
    '<?xml version="1.0" encoding="UTF-8"?>' +
    `<!DOCTYPE en-note SYSTEM "${ENEX_DTD_HOST}enml2.dtd"><en-note>${body}</en-note>`;
  return (
    `<note><title>${xmlEscape(note.title)}</title>` +
    `<content><![CDATA[${content}]]></content>` +
    `<created>${enexTime(note.created)}</created><updated>${enexTime(note.edited)}</updated>` +
    note.tags.map((tag) => `<tag>${xmlEscape(tag)}</tag>`).join('') +
    // Appended one by one rather than joined first, so megabytes of base64 are not copied.
    note.resources.reduce((text, resource) => text + resource, '') +
    '</note>'
  );
}

/** The .enex file of a group of notes, from their note elements in export order. */
export function enexFile(notes: readonly string[], exportedAt: number = Date.now()): string {
  return `${enexFileStart(exportedAt)}${notes.join('')}${ENEX_FILE_END}`;
}

/** What an .enex file holds before its note elements. */
export function enexFileStart(exportedAt: number): string {
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n' +
    `<!DOCTYPE en-export SYSTEM "${ENEX_DTD_HOST}evernote-export4.dtd">\n` +
    `<en-export export-date="${enexTime(exportedAt)}" application="Marlix Notes" version="1">`
  );
}

/** What an .enex file holds after its note elements. */
export const ENEX_FILE_END = '</en-export>\n';
