export { md5Hex } from './md5';
export { markdownFile, markdownBody } from './markdown';
export { htmlFile } from './htmlPage';
export { renderedBody } from './renderedBody';
export type { HtmlNode, HtmlElement } from './htmlTree';
export {
  enexNote,
  enexResource,
  enexFile,
  enexFileStart,
  ENEX_FILE_END,
  enexTime,
  ENEX_DTD_HOST,
} from './enex';
export type { NoteForExport, ExportedAttachment } from './exportNote';
export { base64Of, bytesOfBase64 } from './base64';
