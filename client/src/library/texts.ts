/** The list's texts that are composed from numbers, titles and names. */
import type { ViewKind } from '../model/query';

const plural = (count: number, word: string): string => `${count} ${word}${count === 1 ? '' : 's'}`;

/** "3 notes found." in the Notes view, "1 note found in Work." in any other. */
export function foundHint(count: number, view: ViewKind, title: string): string {
  return `${plural(count, 'note')} found${view === 'notes' ? '' : ` in ${title}`}.`;
}

/** "+ 2 more": the unticked items a card leaves out. */
export const moreItems = (count: number): string => `+ ${count} more`;

/** "1 ticked item", "3 ticked items". */
export const tickedCount = (count: number): string => plural(count, 'ticked item');

/** "Shared with Ann, bob@example.org". */
export const sharedWith = (names: readonly string[]): string => `Shared with ${names.join(', ')}`;

/** What follows the inviter's name on an invitation banner. */
export function invitationText(
  kind: 'note' | 'notebook',
  title: string,
  role: 'editor' | 'viewer',
): string {
  const right = role === 'viewer' ? 'view only' : 'you can edit';
  return ` shared the ${kind} "${title}" with you (${right}).`;
}

/** The toast after accepting an invitation: "Note added", "Notebook added". */
export const addedToast = (kind: 'note' | 'notebook'): string =>
  `${kind === 'note' ? 'Note' : 'Notebook'} added`;
