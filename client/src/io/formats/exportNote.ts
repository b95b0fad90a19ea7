import type { JSONContent } from '@tiptap/core';
import type { PreviewItem } from '../../model/records';

/** An attachment written into the archive beside its note. */
export interface ExportedAttachment {
  /** Relative to the note's folder, such as files/photo.jpg. */
  path: string;
  md5: string;
}

/** What the writers of one note are given; they read nothing else. */
export interface NoteForExport {
  title: string;
  /** "note" or "list". */
  kind: string;
  /** The document's body in the editor's JSON form. */
  body: JSONContent;
  /** The document's checklist items. */
  items: readonly PreviewItem[];
  tags: readonly string[];
  /** ms */
  created: number;
  /** ms */
  edited: number;
  /** The attachments written into the archive, by attachment id; the others are missing. */
  attachments: ReadonlyMap<string, ExportedAttachment>;
  /** The ENEX resource elements of those attachments (`enexResource`), in order. */
  resources: readonly string[];
}
