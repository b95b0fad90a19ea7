/**
 * What the editor panel's tools and reminder chip call for the note actions that live outside
 * the editor: the reminder, colour, notebook and tag pickers, the More menu and the share dialog.
 * Until their module installs them, the panel shows no tool for them.
 */
import type { NoteRecord } from '../model/records';

export interface MoreMenuOptions {
  inEditor: true;
  /** Closes the panel (for actions that leave or delete the note). */
  close: () => void;
  /** Mounts the body again (after turning a note into a checklist and back). */
  remount: () => void;
}

export interface EditorNoteActions {
  reminderPicker?: (anchor: HTMLElement, note: NoteRecord) => void;
  colourMenu?: (anchor: HTMLElement, note: NoteRecord) => void;
  notebookPicker?: (anchor: HTMLElement, note: NoteRecord) => void;
  tagPicker?: (anchor: HTMLElement, note: NoteRecord) => void;
  noteMoreMenu?: (anchor: HTMLElement, note: NoteRecord, options: MoreMenuOptions) => void;
  /** Loads the share module and opens the note's share dialog. */
  openShare?: (note: NoteRecord) => Promise<void>;
}

export const noteActions: EditorNoteActions = {};

/** Called by the note actions' module when it loads. */
export function installNoteActions(actions: EditorNoteActions): void {
  Object.assign(noteActions, actions);
}
