/** What the page and the take-in worker say to each other. */
import type { NewDocument } from '../../docs/newDocument';
import type { RegisterMap } from '../../model/records';

/** Notes of one pull page to read, each new to this device and sent whole. */
export interface ReadRequest {
  batch: number;
  notes: { id: string; updates: string[]; u: RegisterMap }[];
}

/** The documents read, by note id; a note whose updates could not be read is left out. */
export interface ReadReply {
  batch: number;
  documents: [string, NewDocument][];
}
