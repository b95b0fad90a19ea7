export { addFile, fileUrl, fileBlob } from './attachmentStore';
export type { AttachmentInfo } from './attachmentStore';
export { isImage } from './fileKinds';
export { sizeText } from './sizeText';
export { shownFileName, withoutBidiControls } from './fileName';
