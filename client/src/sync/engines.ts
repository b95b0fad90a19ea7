/**
 * The two facilities as single objects, the form in which the entry module hands them to the
 * shell and boot.
 */
import { setSyncHandlers } from './handlers';
import { closeLiveNote, connectLive, openLiveNote, sendAwareness } from './liveChannel';
import { applyRemoteAwareness, relayPresence } from './presence';
import { runSync, scheduleSync } from './runner';
import { startSync } from './start';
import { onSyncStatus, setSyncStatus } from './status';

export const syncEngine = {
  startSync,
  scheduleSync,
  runSync,
  onSyncStatus,
  setSyncStatus,
  setSyncHandlers,
};

export const liveChannel = {
  connectLive,
  openLiveNote,
  closeLiveNote,
  sendAwareness,
  relayPresence,
  applyRemoteAwareness,
};
