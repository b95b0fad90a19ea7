// The entry of the "enex" chunk, loaded when an Evernote import starts.
export { importEnex } from './importEnex';
export type { EnexTarget } from './importEnex';
