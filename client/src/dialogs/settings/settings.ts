// The entry of the "settings" chunk, loaded when the Settings dialog is first opened.
export { openSettings } from './settingsDialog';
