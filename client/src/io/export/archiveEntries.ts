/**
 * Gathering an export's entries: every note as Markdown and HTML beside its attachments, and for
 * a notebook or the whole account one ENEX file per notebook group and an index, notes.json.
 * What the zip is written from (zip/zipArchive).
 */
import { displayTitle } from '../../model/display';
import type { NoteRecord } from '../../model/records';
import { ENEX_FILE_END, enexFileStart } from '../formats';
import type { FailedNote } from './failedNotes';
import { messageOf } from './messageOf';
import { readNoteContents } from './noteContents';
import { writeNote } from './noteEntries';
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
  /** The notes that could not be written, in export order. */
  failed: FailedNote[];
  /** The export title of the first note written, which names a single note's archive. */
  firstTitle?: string;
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
    failed: [],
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

/**
 * Adds one note to the archive, or nothing of it: a note that cannot be written (content the
 * writers refuse) is named in `failed`, its paths given back, and the others still go in.
 */
async function addNote(archive: Archive, note: NoteRecord, mode: ExportMode): Promise<void> {
  const claimed: string[] = [];
  const claim = (wanted: string): string => {
    const path = archive.paths.claim(wanted);
    claimed.push(path);
    return path;
  };
  let title = displayTitle(note);
  try {
    const contents = readNoteContents(note);
    title = contents.title;
    const written = await writeNote(note, contents, mode, claim);
    for (const [path, bytes] of written.entries) archive.entries[path] = bytes;
    archive.firstTitle ??= contents.title;
    for (const path of written.stored) archive.stored.add(path);
    archive.missing += written.missing;
    if (mode === 'single') return;
    const elements = archive.groups.get(written.group) ?? [];
    elements.push(written.enex);
    archive.groups.set(written.group, elements);
    archive.index.push(indexEntry(note, contents.title, written.file, written.group));
  } catch (error) {
    for (const path of claimed) archive.paths.release(path);
    archive.failed.push({ title, reason: messageOf(error) });
  }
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
