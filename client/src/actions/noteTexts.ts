/** The questions and messages of the note actions that are composed from titles. */

export const deleteForGoodQuestion = (title: string): string =>
  `Delete "${title}" for good? This can't be undone.`;

export const leaveNoteQuestion = (title: string): string =>
  `Leave "${title}"? It goes from your notes; the owner keeps it.`;

export const reminderSetToast = (label: string): string => `Reminder set for ${label}`;

export const COPY_SUFFIX = ' (copy)';
