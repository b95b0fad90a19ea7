/**
 * Gathering an export's entries: every note as Markdown and HTML beside its attachments, and for
 * a notebook or the whole account one ENEX file per notebook group and an index, notes.json.
 * What the zip is written from (zip/zipArchive).
 */
import { fileBlob } from '../../files';
import { noteKind, noteTags } from '../../model/fields';
import type { NoteRecord } from '../../model/records';
import {
  ENEX_FILE_END,
  enexFileStart,
  enexNote,
  enexResource,
  htmlFile,
  markdownFile,
  md5Hex,
  renderedBody,
} from '../formats';
import type { ExportedAttachment, NoteForExport } from '../formats';
import { isCompressed } from './compressedTypes';
import { readNoteContents } from './noteContents';
import { notebookGroup } from './notebookGroup';
import { indexEntry } from './notesIndex';
import { safeName, UniquePaths } from './safeName';
import type { ZipEntries } from './zip/zipArchive';

export type ExportMode = 'single' | 'notebook' | 'all';

/** What one export holds until the archive is built. */
export interface Archive extends ZipEntries {
  paths: UniquePaths;
  /**
   * Notebook group to its ENEX note elements as UTF-8, in the order the groups first appeared:
   * encoded note by note, so no text of many megabytes is built and encoded in one go.
   */
  groups: Map<string, Uint8Array[]>;
  index: Record<string, unknown>[];
  missing: number;
}

const utf8 = new TextEncoder();

/** The archive's entries, without the zip around them; exported for tests and benchmarks. */
export async function buildArchive(
  notes: readonly NoteRecord[],
  mode: ExportMode,
  exportedAt: number = Date.now(),
): Promise<Archive> {
  const archive: Archive = {
    entries: Object.create(null) as Record<string, Uint8Array>,
    stored: new Set(),
    paths: new UniquePaths(),
    groups: new Map(),
    index: [],
    missing: 0,
  };
  for (const note of notes) {
    await addNote(archive, note, mode);
    // Lets the page draw and take input between notes.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  if (mode !== 'single') {
    for (const [group, elements] of archive.groups) {
      // Through the same set as the notes, so groups whose names clean alike keep both files.
      const path = archive.paths.claim(`Evernote/${safeName(group)}.enex`);
      archive.entries[path] = concatenated([
        utf8.encode(enexFileStart(exportedAt)),
        ...elements,
        utf8.encode(ENEX_FILE_END),
      ]);
    }
    archive.entries['notes.json'] = utf8.encode(JSON.stringify(archive.index, null, 2));
  }
  return archive;
}

async function addNote(archive: Archive, note: NoteRecord, mode: ExportMode): Promise<void> {
  const group = notebookGroup(note);
  const folder = mode === 'single' ? '' : `${safeName(group)}/`;
  const contents = readNoteContents(note);
  const base = archive.paths.claim(folder + safeName(contents.title));
  const attachments = new Map<string, ExportedAttachment>();
  const resources: string[] = [];
  for (const file of note.preview.files) {
    const blob = await fileBlob(file.id);
    if (!blob) {
      archive.missing += 1;
      continue;
    }
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const path = archive.paths.claim(`${folder}files/${safeName(file.name || 'file')}`);
    archive.entries[path] = bytes;
    const mime = file.mime || blob.type;
    if (isCompressed(mime)) archive.stored.add(path);
    const md5 = md5Hex(bytes);
    attachments.set(file.id, { path: path.slice(folder.length), md5 });
    resources.push(enexResource({ bytes, mime, name: file.name }));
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
  archive.entries[`${base}.md`] = utf8.encode(markdownFile(forExport));
  archive.entries[`${base}.html`] = utf8.encode(htmlFile(forExport, rendered));
  if (mode === 'single') return;
  const elements = archive.groups.get(group) ?? [];
  elements.push(utf8.encode(enexNote(forExport, rendered)));
  archive.groups.set(group, elements);
  archive.index.push(indexEntry(note, contents.title, `${base}.md`, group));
}

function concatenated(pieces: readonly Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}
