/** What an import brought over and, line by line, what it could not. */
export interface ImportResult {
  /** Notes made and filled completely. */
  imported: number;
  /** One line per file, note, attachment or part that could not come over, in the order met. */
  skipped: string[];
  /** Attachments stored. */
  files: number;
}

/** Called before each note: its position from 1, the number of notes, and a label for it. */
export type ImportProgress = (i: number, total: number, label: string) => void;
