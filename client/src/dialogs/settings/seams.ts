/**
 * What Settings offers but other parts carry out: notifications, the exporter and the two
 * importers. Each starts empty; a control whose module is not installed is not shown.
 */
import type { NoteRecord } from '../../model/records';

/** What an import brought over and, line by line, what it could not. */
export interface ImportOutcome {
  imported: number;
  skipped: string[];
  files: number;
}

/** Called before each note: its position from 1, the number of notes, and a label for it. */
export type ImportProgress = (i: number, total: number, label: string) => void;

export interface SettingsSeams {
  /** Turns reminder notifications on, with toasts; answers whether they can be shown. */
  enableNotifications?(showToasts: boolean): Promise<boolean>;
  /** Builds the archive of the notes and hands it to the platform's save. */
  exportNotes?(notes: NoteRecord[], mode: 'all'): Promise<void>;
  /** Loads the Google Keep importer (a chunk of its own). */
  loadKeepImporter?(): Promise<{
    importKeep(
      file: File,
      notebook: string | null,
      progress: ImportProgress,
    ): Promise<ImportOutcome>;
  }>;
  /** Loads the Evernote importer (a chunk of its own). */
  loadEnexImporter?(): Promise<{
    importEnex(
      files: File[],
      target: string | null,
      progress: ImportProgress,
    ): Promise<ImportOutcome>;
  }>;
  /** The host of the export service that makes Keep archives, named in the Keep text. */
  keepExportHost?: string;
}

export const settingsSeams: SettingsSeams = {};

/** Puts a module's entry points in place; called by the entry module before boot. */
export function installSettingsSeams(seams: SettingsSeams): void {
  Object.assign(settingsSeams, seams);
}
