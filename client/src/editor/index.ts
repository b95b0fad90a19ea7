export { Attachment, OPEN_ATTACHMENT_EVENT } from './attachmentNode';
export { editorExtensions } from './extensions';
export { editorSchema, htmlToBody } from './schema';
export type { EditorSchema } from './schema';
export { escapeHtml, textToParagraphs, attachmentHtml } from './htmlText';
