/**
 * One note's entries in an export: its Markdown and HTML files, its attachments beside them and
 * its ENEX element, all written before any of them goes into the archive, so a note that cannot
 * be written leaves nothing of it there.
 */
import { fileBlob } from '../../files';
import { noteKind, noteTags } from '../../model/fields';
import type { NoteRecord } from '../../model/records';
import { enexNote, enexResource, htmlFile, markdownFile, md5Hex, renderedBody } from '../formats';
import type { ExportedAttachment, NoteForExport } from '../formats';
import type { ExportMode } from './archiveEntries';
import { isCompressed } from './compressedTypes';
import type { NoteContents } from './noteContents';
import { notebookGroup } from './notebookGroup';
import { safeName } from './safeName';

/** One note's entries, before any of them goes into the archive. */
export interface WrittenNote {
  entries: [string, Uint8Array][];
  /** Entries to store without deflating. */
  stored: string[];
  missing: number;
  group: string;
  /** The archive path of its Markdown file. */
  file: string;
  enex: Uint8Array;
}

const utf8 = new TextEncoder();

/** `claim` gives the archive path the note's file takes for the path it wants. */
export async function writeNote(
  note: NoteRecord,
  contents: NoteContents,
  mode: ExportMode,
  claim: (wanted: string) => string,
): Promise<WrittenNote> {
  const group = notebookGroup(note);
  const folder = mode === 'single' ? '' : `${safeName(group)}/`;
  const base = claim(folder + safeName(contents.title));
  const written: WrittenNote = {
    entries: [],
    stored: [],
    missing: 0,
    group,
    file: `${base}.md`,
    enex: new Uint8Array(0),
  };
  const attachments = new Map<string, ExportedAttachment>();
  const resources: string[] = [];
  for (const file of note.preview.files) {
    const bytes = await fileBytes(file.id);
    if (!bytes) {
      written.missing += 1;
      continue;
    }
    const path = claim(`${folder}files/${safeName(file.name || 'file')}`);
    written.entries.push([path, bytes.bytes]);
    const mime = file.mime || bytes.type;
    if (isCompressed(mime)) written.stored.push(path);
    const md5 = md5Hex(bytes.bytes);
    attachments.set(file.id, { path: path.slice(folder.length), md5 });
    resources.push(enexResource({ bytes: bytes.bytes, mime, name: file.name }));
  }
  const forExport: NoteForExport = {
    title: contents.title,
    kind: noteKind(note),
    body: contents.body,
    items: contents.items,
    tags: noteTags(note),
    created: note.created,
    edited: note.edited,
    attachments,
    resources,
  };
  const rendered = renderedBody(forExport);
  written.entries.push([`${base}.md`, utf8.encode(markdownFile(forExport))]);
  written.entries.push([`${base}.html`, utf8.encode(htmlFile(forExport, rendered))]);
  if (mode !== 'single') written.enex = utf8.encode(enexNote(forExport, rendered));
  return written;
}

/**
 * An attachment's bytes and stored type, or nothing when they cannot be had: not on this
 * device and not downloadable, or a store that fails to read them. Either way the file is one
 * of those the export is told to lack.
 */
async function fileBytes(id: string): Promise<{ bytes: Uint8Array; type: string } | undefined> {
  try {
    const blob = await fileBlob(id);
    if (!blob) return undefined;
    return { bytes: new Uint8Array(await blob.arrayBuffer()), type: blob.type };
  } catch {
    return undefined;
  }
}
