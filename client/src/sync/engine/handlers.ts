/**
 * What the live channel hands on to the rest of the client, installed by boot: the invitations
 * list, the open editor's presence and the reminder scheduler. Each does nothing until set.
 */
export interface SyncHandlers {
  /** The user's invitations changed. */
  invites: () => void;
  /** Presence in an open note: the note id and a base64 awareness update. */
  awareness: (noteId: string, update: string) => void;
  /** A reminder fell due: the live message as it came. */
  reminder: (message: unknown) => void;
}

export const syncHandlers: SyncHandlers = {
  invites: () => undefined,
  awareness: () => undefined,
  reminder: () => undefined,
};

/** Replaces only the handlers given. */
export function setSyncHandlers(handlers: Partial<SyncHandlers>): void {
  if (handlers.invites) syncHandlers.invites = handlers.invites;
  if (handlers.awareness) syncHandlers.awareness = handlers.awareness;
  if (handlers.reminder) syncHandlers.reminder = handlers.reminder;
}
