/** The sidebar's questions and messages that are composed from names and counts. */

const notes = (count: number): string => `${count} note${count === 1 ? '' : 's'}`;

/** Each sentence only when it applies; "move" stays plural, as in "Its 1 note move". */
export function deleteNotebookQuestion(name: string, count: number, shared: boolean): string {
  return (
    `Delete the notebook "${name}"? ` +
    (count !== 0 ? `Its ${notes(count)} move to the bin. ` : '') +
    (shared ? "Everyone it's shared with loses it." : '')
  );
}

export const leaveNotebookQuestion = (name: string): string =>
  `Leave "${name}"? Its notes go from your notes.`;

export const emptyBinQuestion = (count: number): string =>
  `Delete ${notes(count)} in the bin for good? This can't be undone.`;

export const emptyBinKept = (count: number): string =>
  `${notes(count)} couldn't be deleted on the server and ${count === 1 ? 'stays' : 'stay'} in the bin. Try again when you're online.`;

export const deleteTagQuestion = (tag: string): string =>
  `Delete the tag "${tag}"? The notes stay; they just lose the tag.`;

export const movedTo = (name: string): string => `Moved to ${name}`;

export const NOT_OWNER_MOVE = "Only the note's owner can move it.";
