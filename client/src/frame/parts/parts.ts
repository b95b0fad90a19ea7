/**
 * The parts of the client that the frame and boot drive but that live elsewhere: the sidebar,
 * the note list, the editor panel, the Settings dialog, the sync engine with its live channel,
 * and the reminders. Which ones are in place is kept in installed.ts.
 */
import type { SyncHandlers } from '../../sync/engine/handlers';
import type { SyncStatusListener } from '../../sync/engine/status';

export interface SyncPart {
  /** Installs the engine's triggers and completes after its first run. */
  startSync(): Promise<void>;
  runSync(): Promise<void>;
  /** Calls the listener at once with the current status, then on every change. */
  onSyncStatus(listener: SyncStatusListener): () => void;
  setSyncHandlers(handlers: Partial<SyncHandlers>): void;
}

export interface LibraryPart {
  drawSidebar(): void;
  drawList(): void;
  /** Fetches the pending invitations into the shell's list and redraws the list. */
  loadInvites(): Promise<void>;
}

export interface EditorOptions {
  isNew?: boolean;
  /** Run once when the panel has closed, and when the note cannot be opened. */
  onClosed?: () => void;
}

export interface EditorPart {
  openEditor(id: string, options: EditorOptions): void;
  openEditorId(): string | undefined;
  /** Fetches the panel's code in the background, when it is loaded on demand. */
  preload?(): void;
}

/** The live channel's side of presence in open notes. */
export interface LivePart {
  /** Applies another member's presence update (base64) to the note's open panel. */
  applyRemoteAwareness(noteId: string, update: string): void;
}

export interface SettingsModule {
  openSettings(): void;
}

export interface RemindersPart {
  startReminders(): void;
  /** Takes a "reminder" message of the live channel. */
  fromServer(message: unknown): void;
}

export interface ClientParts {
  library: LibraryPart;
  editor: EditorPart;
  /** Loads the Settings dialog's module on demand. */
  settings: () => Promise<SettingsModule>;
  sync: SyncPart;
  live: LivePart;
  reminders: RemindersPart;
}
