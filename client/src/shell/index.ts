export { startClient } from './boot';
export { signOut } from './signOut';
export { registerServiceWorker } from './serviceWorker';
export { startShell } from './appShell';
export { applyRoute } from './router';
export { leave, listRoute } from './navigation';
export { newNote, DEFAULT_NOTEBOOK_KEY } from './newNote';
export { viewTitle, titleOf } from './viewTitle';
export { onListKey } from './listKeys';
export { showSyncStatus } from './syncButton';
export { parseRoute, routeOf, type Route } from './routes';
export {
  currentView,
  searchText,
  cardLayout,
  pendingInvites,
  setInvites,
  mainElement,
  shellElements,
  type InviteEntry,
  type ShellElements,
} from './shellState';
export type { CardLayout } from './layout';
export {
  installParts,
  type ClientParts,
  type LibraryPart,
  type EditorPart,
  type EditorOptions,
  type LivePart,
  type SettingsModule,
  type SyncPart,
  type SyncHandlers,
  type SyncState,
  type SyncStatusListener,
  type RemindersPart,
} from './parts';
export type { AccountInfo } from './accountInfo';
