/**
 * The actions the list and its cards offer but that other parts of the client carry out:
 * note colours, reminders and the More menu, the notebook menu, emptying the bin and sharing.
 * Each starts empty; a control whose action is not installed is not shown, so nothing offers
 * what the client cannot do yet.
 */
import type { NoteRecord, NotebookRecord } from '../model/records';

export interface LibraryActions {
  /** Opens the reminder picker for the note beside the anchor. */
  reminderPicker?(note: NoteRecord, anchor: HTMLElement): void;
  /** Opens the colour menu for the note beside the anchor. */
  colourMenu?(note: NoteRecord, anchor: HTMLElement): void;
  /** Opens the note's More menu beside the anchor, as a card's menu (not the editor's). */
  noteMoreMenu?(note: NoteRecord, anchor: HTMLElement): void;
  /** Opens the menu of a notebook beside the anchor. */
  notebookMenu?(notebook: NotebookRecord, anchor: HTMLElement): void;
  /** Deletes for good every note in the bin that the user owns, after asking. */
  emptyBin?(): void;
  /** Loads the share module on demand and opens sharing for the notebook. */
  shareNotebook?(notebook: NotebookRecord): void;
}

export const libraryActions: LibraryActions = {};

/** Puts the actions of a part in place; called by the entry module before boot. */
export function installLibraryActions(actions: LibraryActions): void {
  Object.assign(libraryActions, actions);
}
