/**
 * The modules that the note and notebook actions hand work to but that are built elsewhere:
 * the exporter, earlier versions and the reminders' notification switch. Each starts empty; an
 * entry whose module is not installed is not offered.
 */
import type { NoteRecord } from '../model/records';

export type ExportMode = 'single' | 'notebook' | 'all';

export interface ActionSeams {
  /** Builds the archive of the notes and hands it to the platform's save. */
  exportNotes?(
    notes: readonly NoteRecord[],
    mode: ExportMode,
    notebookName?: string,
  ): Promise<void>;
  /** Loads the history module on demand and opens the note's earlier versions. */
  showHistory?(note: NoteRecord): Promise<void>;
  /** Turns notifications on; answers whether they can be shown. */
  enableNotifications?(showToasts: boolean): Promise<boolean>;
}

export const actionSeams: ActionSeams = {};

/** Puts a module's entry points in place; called by the entry module before boot. */
export function installActionSeams(seams: ActionSeams): void {
  Object.assign(actionSeams, seams);
}
