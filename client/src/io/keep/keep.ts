// The entry of the "keep" chunk, loaded when a Google Keep import starts.
export { importKeep } from './importKeep';
