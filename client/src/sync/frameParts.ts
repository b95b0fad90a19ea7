/**
 * The sync engine and the live channel as single objects, the form in which the entry module
 * hands them to the client's frame and boot as its sync and live parts.
 */
import { setSyncHandlers } from './engine/handlers';
import { closeLiveNote, connectLive, openLiveNote, sendAwareness } from './liveChannel';
import { applyRemoteAwareness, relayPresence } from './presence';
import { runSync, scheduleSync } from './engine/run';
import { startSync } from './engine/start';
import { onSyncStatus, setSyncStatus } from './engine/status';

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
