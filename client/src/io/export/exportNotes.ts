/**
 * The export archive: every note as Markdown and HTML beside its attachments, and for a
 * notebook or the whole account one ENEX file per notebook group and an index, notes.json.
 * Built in memory and handed to the platform's `saveBlob`.
 */
import { Zip, ZipDeflate, ZipPassThrough } from 'fflate';
import type { ZipInputFile } from 'fflate';
import { saveBlob } from '../../bridge/saveBlob';
import { fileBlob } from '../../files';
import { displayTitle } from '../../model/display';
import type { NoteRecord } from '../../model/records';
import { noteKind, noteTags } from '../../model/fields';
import { toast } from '../../ui/toast';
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
import { readNoteContents } from './noteContents';
import type { NoteContents } from './noteContents';
import { leftOutText, nothingWrittenText } from './failedNotes';
import type { FailedNote } from './failedNotes';
import { notebookGroup } from './notebookGroup';
import { indexEntry } from './notesIndex';
import { safeName, UniquePaths } from './safeName';

export type ExportMode = 'single' | 'notebook' | 'all';

/** What one export holds until the archive is built. */
interface Archive {
  entries: Record<string, Uint8Array>;
  /** Entries already compressed in their own format (photos, say), stored as they are. */
  stored: Set<string>;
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

/**
 * Exports the notes, in the order given, as one zip archive and saves it. Completes after the
 * archive has been handed over and any notice shown; never fails: a failure is told in a toast.
 */
export async function exportNotes(
  notes: readonly NoteRecord[],
  mode: ExportMode,
  notebookName = '',
): Promise<void> {
  if (notes.length === 0) {
    toast("There's nothing to export.");
    return;
  }
  toast(notes.length === 1 ? 'Exporting 1 note\u2026' : `Exporting ${notes.length} notes\u2026`);
  let archive: Archive;
  try {
    archive = await buildArchive(notes, mode);
  } catch (error) {
    toast(`Couldn't export: ${messageOf(error)}`);
    return;
  }
  if (archive.failed.length === notes.length) {
    toast(nothingWrittenText(archive.failed));
    return;
  }
  const name = archiveName(archive.firstTitle ?? '', mode, notebookName);
  try {
    const zipped = await zipArchive(archive);
    await saveBlob(name, new Blob(zipped, { type: 'application/zip' }));
  } catch (error) {
    // A cancelled save dialog is no failure and never arrives here.
    toast(`Couldn't save the export: ${messageOf(error)}`);
    return;
  }
  if (archive.missing === 1) {
    toast(
      "1 file wasn't on this device and couldn't be fetched, so it's not in the export. Try again online.",
    );
  } else if (archive.missing > 1) {
    toast(
      `${archive.missing} files weren't on this device and couldn't be fetched, so they're not in the export. Try again online.`,
    );
  }
  if (archive.failed.length > 0) toast(leftOutText(archive.failed));
}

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

/** One note's entries, before any of them goes into the archive. */
interface WrittenNote {
  entries: [string, Uint8Array][];
  /** Entries to store without deflating. */
  stored: string[];
  missing: number;
  group: string;
  /** The archive path of its Markdown file. */
  file: string;
  enex: Uint8Array;
}

async function writeNote(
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

/**
 * The zip of the archive's entries, as the pieces of one file: deflated, apart from files whose
 * own format is compressed already, which deflating would only make slower (the files inside
 * are the same either way). Megabytes of ENEX take seconds to deflate, so the entries are fed
 * to fflate's zip writer a slice at a time and the page gets its turn every few dozen
 * milliseconds.
 */
export async function zipArchive(
  archive: Pick<Archive, 'entries' | 'stored'>,
): Promise<Uint8Array<ArrayBuffer>[]> {
  const pieces: Uint8Array<ArrayBuffer>[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, piece) => {
    if (error) failure ??= error;
    else pieces.push(piece as Uint8Array<ArrayBuffer>);
  });
  let turn = performance.now();
  const yieldNowAndThen = async (): Promise<void> => {
    if (performance.now() - turn <= ZIP_TURN_MS) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
    turn = performance.now();
  };
  for (const [path, bytes] of Object.entries(archive.entries)) {
    if (!archive.stored.has(path) && bytes.length >= NATIVE_FROM && canDeflateNatively()) {
      await addDeflatedNatively(zip, path, bytes, yieldNowAndThen);
      if (failure) throw failure;
      continue;
    }
    const entry = archive.stored.has(path) ? new ZipPassThrough(path) : new ZipDeflate(path);
    zip.add(entry);
    let at = 0;
    do {
      const end = Math.min(at + ZIP_SLICE, bytes.length);
      entry.push(bytes.subarray(at, end), end === bytes.length);
      at = end;
      await yieldNowAndThen();
    } while (at < bytes.length);
    if (failure) throw failure;
  }
  zip.end();
  if (failure) throw failure;
  return pieces;
}

/**
 * A large entry deflated by the engine's own compressor, which is several times faster than
 * deflate in script; fflate's zip writer takes the deflated stream with its CRC and size.
 */
async function addDeflatedNatively(
  zip: Zip,
  path: string,
  bytes: Uint8Array,
  yieldNowAndThen: () => Promise<void>,
): Promise<void> {
  const entry: ZipInputFile = {
    filename: path,
    size: bytes.length,
    crc: crc32(bytes),
    compression: 8,
  };
  zip.add(entry);
  const deflate = new CompressionStream('deflate-raw');
  const writer = deflate.writable.getWriter();
  const reader = deflate.readable.getReader();
  const read = (async () => {
    let held: Uint8Array<ArrayBuffer> | undefined;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (held) entry.ondata!(null, held, false);
      held = value as Uint8Array<ArrayBuffer>;
    }
    entry.ondata!(null, held ?? new Uint8Array(0), true);
  })();
  for (let at = 0; at < bytes.length; at += ZIP_SLICE) {
    await writer.write(bytes.slice(at, at + ZIP_SLICE) as Uint8Array<ArrayBuffer>);
    await yieldNowAndThen();
  }
  await writer.close();
  await read;
}

/** Whether the engine deflates raw streams itself (every current browser engine does). */
function canDeflateNatively(): boolean {
  try {
    new CompressionStream('deflate-raw');
    return true;
  } catch {
    return false;
  }
}

/** Entries smaller than this are deflated in script: a stream of its own costs more. */
const NATIVE_FROM = 256 * 1024;

const CRC_TABLE = new Int32Array(256);
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  CRC_TABLE[n] = c;
}

/** The CRC-32 a zip entry carries of its bytes. */
export function crc32(bytes: Uint8Array): number {
  let crc = -1;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]!) & 0xff]! ^ (crc >>> 8);
  return (crc ^ -1) >>> 0;
}

/** Bytes fed to the zip writer at a time, and how long it runs before the page's turn. */
const ZIP_SLICE = 256 * 1024;
const ZIP_TURN_MS = 40;

/** Types whose bytes are compressed by their own format, so deflate gains next to nothing. */
const COMPRESSED_TYPES = new Set([
  'image/jpeg',
  'image/png',
  'image/gif',
  'image/webp',
  'image/avif',
  'image/heic',
  'image/heif',
  'application/zip',
  'application/gzip',
  'application/x-7z-compressed',
  'application/vnd.rar',
]);

function isCompressed(mime: string): boolean {
  const type = mime.split(';')[0]!.trim().toLowerCase();
  return COMPRESSED_TYPES.has(type) || type.startsWith('video/') || type === 'audio/mpeg';
}

function archiveName(firstTitle: string, mode: ExportMode, notebookName: string): string {
  const date = new Date().toISOString().slice(0, 10);
  if (mode === 'all') return `Marlix Notes ${date}.zip`;
  if (mode === 'notebook') return `${safeName(notebookName)} ${date}.zip`;
  return `${safeName(firstTitle)}.zip`;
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

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
