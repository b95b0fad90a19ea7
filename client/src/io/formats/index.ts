export { md5Hex } from './md5';
export { markdownFile, markdownBody } from './markdown';
export { htmlFile } from './htmlPage';
export { enexNote, enexResource, enexFile, enexTime, ENEX_DTD_HOST } from './enex';
export type { NoteForExport, ExportedAttachment } from './exportNote';
