export { importEnex, notebookNameOf } from './importEnex';
export type { EnexTarget } from './importEnex';
export { readEnex, declaresOwnDefinitions } from './readEnex';
export type { EnexNote, EnexResource, EnexReading } from './readEnex';
export { enmlToHtml, ENCRYPTED_TEXT } from './enmlToHtml';
export { readEnexTime } from './enexTime';
