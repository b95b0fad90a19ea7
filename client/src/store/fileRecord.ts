/** An attachment kept in the local store, contents included. */
export interface FileRecord {
  id: string;
  /** The note that holds the attachment (empty when unknown). */
  noteId: string;
  name: string;
  mime: string;
  size: number;
  /** The contents; absent until downloaded. */
  blob?: Blob;
  /** The notes service has the file. */
  uploaded: boolean;
  /** When the record was written, ms. */
  created: number;
  /** The notes service's message after it refused the upload; the file is not tried again. */
  failed?: string;
}
