export { startClient } from './boot/boot';
export { signOut } from './actions/signOut';
export { registerServiceWorker } from './boot/serviceWorker';
export { startFrame } from './views/frame';
export { applyRoute } from './routing/applyRoute';
export { leave, listRoute } from './routing/leave';
export { newNote, DEFAULT_NOTEBOOK_KEY } from './actions/newNote';
export { viewTitle, titleOf } from './views/viewTitle';
export { onListKey } from './actions/listKeys';
export { showSyncStatus } from './views/syncButton';
export { parseRoute, routeOf, type Route } from './routing/addresses';
export {
  currentView,
  searchText,
  cardLayout,
  pendingInvites,
  setInvites,
  mainElement,
  frameElements,
  type InviteEntry,
  type FrameElements,
} from './state/frameState';
export type { CardLayout } from './state/cardLayout';
export { installParts, installLibrary } from './parts/installed';
export type {
  ClientParts,
  LibraryPart,
  EditorPart,
  EditorOptions,
  LivePart,
  SettingsModule,
  SyncPart,
  RemindersPart,
} from './parts/parts';
export type { AccountInfo } from './boot/accountInfo';
