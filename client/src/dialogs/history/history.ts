// The entry of the "history" chunk, loaded when earlier versions are first opened.
export { showHistory } from './historyDialog';
