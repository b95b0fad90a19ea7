/**
 * What the sync engine and the live channel hand on to the rest of the client, installed by
 * boot: the invitations list, the open editor's presence, the reminder scheduler and the notice
 * of a note too large to sync. Each does nothing until set.
 */
export interface SyncHandlers {
  /** The user's invitations changed. */
  invites: () => void;
  /** Presence in an open note: the note id and a base64 awareness update. */
  awareness: (noteId: string, update: string) => void;
  /** A reminder fell due: the live message as it came. */
  reminder: (message: unknown) => void;
  /** The service refused a note as too large: its id and the service's text. */
  tooLarge: (noteId: string, message: string) => void;
}

export const syncHandlers: SyncHandlers = {
  invites: () => undefined,
  awareness: () => undefined,
  reminder: () => undefined,
  tooLarge: () => undefined,
};

/** Replaces only the handlers given. */
export function setSyncHandlers(handlers: Partial<SyncHandlers>): void {
  if (handlers.invites) syncHandlers.invites = handlers.invites;
  if (handlers.awareness) syncHandlers.awareness = handlers.awareness;
  if (handlers.reminder) syncHandlers.reminder = handlers.reminder;
  if (handlers.tooLarge) syncHandlers.tooLarge = handlers.tooLarge;
}
