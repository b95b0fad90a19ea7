/**
 * The actions the list and its cards offer but that other parts of the client carry out:
 * note colours, reminders and the More menu, the notebook menu, emptying the bin, sharing and
 * the attachments store. Each starts empty; a control whose action is not installed is not
 * shown, so nothing offers what the client cannot do yet.
 */
import type { NoteRecord, NotebookRecord } from '../model/records';

/** What the attachments store answers for a stored file: the attachment element's attributes. */
export interface AttachmentInfo {
  id: string;
  name: string;
  mime: string;
  size: number;
}

/** The attachments store's operations that the list and its cards use. */
export interface AttachmentsModule {
  addFile(noteId: string, file: Blob, name?: string): Promise<AttachmentInfo>;
  /** An object address of the file's contents, or nothing when they are not available. */
  fileUrl(id: string): Promise<string | undefined | null>;
  isImage(mime: string): boolean;
}

export interface LibraryActions {
  /** The attachments store: card images and the composer's "New note with an image". */
  attachments?: AttachmentsModule;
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
