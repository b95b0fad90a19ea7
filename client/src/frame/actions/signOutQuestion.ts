import type { NoteRecord } from '../../model/records';

/** Notes the next push would send: never sent, with document changes, or with pending fields. */
export function isUnsynced(note: NoteRecord): boolean {
  return (
    !note.known ||
    note.dirty !== 0 ||
    Object.keys(note.pf).length > 0 ||
    Object.keys(note.pu).length > 0
  );
}

/** The question sign-out asks, and whether its button is the dangerous kind. */
export function signOutQuestion(unsynced: number): { text: string; danger: boolean } {
  if (unsynced === 1) {
    return {
      text: "1 note hasn't synced yet. If you sign out now, it will be lost. Sign out anyway?",
      danger: true,
    };
  }
  if (unsynced > 1) {
    return {
      text: `${unsynced} notes haven't synced yet. If you sign out now, they will be lost. Sign out anyway?`,
      danger: true,
    };
  }
  return {
    text: 'Sign out? Your notes are removed from this device (they stay safe in your account).',
    danger: false,
  };
}
