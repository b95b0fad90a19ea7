/**
 * Evernote import: every note of the picked ENEX files becomes a note here, with its title,
 * text, checklists, tags, dates, attachments and a future reminder. All of it is new and local;
 * the ordinary sync takes it to the notes service afterwards.
 */
import { changeNote } from '../../docs/noteDocs';
import { attachmentHtml, escapeHtml } from '../../editor/htmlText';
import { htmlToBody } from '../../editor/schema';
import { addFile } from '../../files';
import type { AttachmentInfo } from '../../files';
import { notifyChange } from '../../model/changes';
import { createNote, createNotebook } from '../../model/create';
import type { NoteRecord } from '../../model/records';
import { saveNote } from '../../model/saving';
import { setNoteField } from '../../model/setters';
import { TOO_LARGE_TO_IMPORT } from '../../sync/noteLimit';
import { fitsOnePush } from '../fitsOnePush';
import { bytesOfBase64 } from '../formats/base64';
import { md5Hex } from '../formats/md5';
import type { ImportProgress, ImportResult } from '../importResult';
import { enmlToHtml } from './enmlToHtml';
import { readEnex } from './readEnex';
import type { EnexNote } from './readEnex';

/** "per-file": a notebook per file; a notebook id; or null for no notebook. */
export type EnexTarget = 'per-file' | string | null;

interface PickedFile {
  name: string;
  text(): Promise<string>;
}

/**
 * Imports the files in order. Fails only when a file cannot be read at all; a file that is no
 * ENEX export and every note that fails are told line by line in the result.
 */
export async function importEnex(
  files: readonly PickedFile[],
  target: EnexTarget,
  progress: ImportProgress = () => undefined,
): Promise<ImportResult> {
  const result: ImportResult = { imported: 0, skipped: [], files: 0 };
  const usable: { name: string; notes: EnexNote[] }[] = [];
  for (const file of files) {
    const reading = readEnex(await file.text());
    if ('refused' in reading) result.skipped.push(`${file.name}: ${reading.refused}`);
    else usable.push({ name: file.name, notes: reading.notes });
  }
  const total = usable.reduce((sum, file) => sum + file.notes.length, 0);
  let count = 0;
  for (const file of usable) {
    const notebook = target === 'per-file' ? createNotebook(notebookNameOf(file.name)).id : target;
    for (const note of file.notes) {
      count += 1;
      progress(count, total, note.title || file.name);
      const label = note.title || `A note in ${file.name}`;
      try {
        await importNote(note, notebook, label, result);
        result.imported += 1;
      } catch (error) {
        result.skipped.push(`${label}: ${error instanceof Error ? error.message : String(error)}`);
      }
      // Lets the page draw and take input now and then.
      if (count % 10 === 0) await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  return result;
}

/** A file's notebook: its name without ".enex", or "Evernote" when nothing is left. */
export function notebookNameOf(fileName: string): string {
  return fileName.replace(/\.enex$/i, '') || 'Evernote';
}

async function importNote(
  note: EnexNote,
  notebook: string | null,
  label: string,
  result: ImportResult,
): Promise<void> {
  const created = note.created ?? Date.now();
  const updated = note.updated ?? created;
  const { files, unreadable } = readableFiles(note, label, result);
  // Measured with stand-ins for the stored files (their ids are as long), before anything is
  // made: a note that could never reach the service is not made at all.
  const standIns = files.map(({ blob, name }) => ({
    id: crypto.randomUUID(),
    name,
    mime: blob.type || 'application/octet-stream',
    size: blob.size,
  }));
  const measured = noteHtml(note, label, byHashOf(files, standIns), standIns, unreadable).html;
  const fits = fitsOnePush((doc) => {
    doc.getText('title').insert(0, note.title);
    htmlToBody(doc, measured);
  });
  if (!fits) throw new Error(TOO_LARGE_TO_IMPORT);

  // The note exists from here on, also when a later step fails.
  // The title goes in from the start, so a note that fails later is still named in the list.
  const record = createNote({
    kind: 'note',
    notebook,
    tags: note.tags,
    created,
    init: (doc) => doc.getText('title').insert(0, note.title),
  });
  const stored: AttachmentInfo[] = [];
  for (const { blob, name } of files) {
    stored.push(await addFile(record.id, blob, name));
    result.files += 1;
  }
  const { html, skipped } = noteHtml(note, label, byHashOf(files, stored), stored, unreadable);
  result.skipped.push(...skipped);
  changeNote(record, (doc) => htmlToBody(doc, html));
  if (note.reminderTime !== undefined && note.reminderTime > Date.now()) {
    setNoteField(record, 'reminder', {
      at: new Date(note.reminderTime).toISOString(),
      repeat: 'none',
    });
  }
  finish(record, updated);
}

interface ReadableFile {
  blob: Blob;
  name: string;
  hash: string;
}

/** The note's resources that can be stored; each one that cannot is told in the result. */
function readableFiles(
  note: EnexNote,
  label: string,
  result: ImportResult,
): { files: ReadableFile[]; unreadable: number } {
  const files: ReadableFile[] = [];
  let unreadable = 0;
  for (const resource of note.resources) {
    if (resource.data === '') {
      unreadable += 1;
      result.skipped.push(`${label}: an empty file (${resource.fileName}) left out`);
      continue;
    }
    const bytes = bytesOfBase64(resource.data);
    if (!bytes) {
      unreadable += 1;
      result.skipped.push(`${label}: a damaged file (${resource.fileName})`);
      continue;
    }
    files.push({
      blob: new Blob([bytes], { type: resource.mime }),
      name: resource.fileName || 'file',
      hash: md5Hex(bytes),
    });
  }
  return { files, unreadable };
}

/** Each file's MD5 to its info; a later file with the same bytes takes the earlier one's place. */
function byHashOf(
  files: readonly ReadableFile[],
  infos: readonly AttachmentInfo[],
): Map<string, AttachmentInfo> {
  return new Map(files.map((file, i) => [file.hash, infos[i]!]));
}

/**
 * The HTML of a note's body, from its ENML and the files stored for it, and the lines for what
 * it left out. `byHash` maps each stored file's MD5 to it; `unreadable` counts the resources
 * that could not be stored, which the caller has named already.
 */
export function noteHtml(
  note: EnexNote,
  label: string,
  byHash: ReadonlyMap<string, AttachmentInfo>,
  stored: readonly AttachmentInfo[],
  unreadable: number,
): { html: string; skipped: string[] } {
  const skipped: string[] = [];
  const converted = enmlToHtml(note.content, byHash);
  for (let i = 0; i < converted.encrypted; i++) {
    skipped.push(`${label}: encrypted text left out`);
  }
  // A picture whose file the export lacks; a damaged or empty one has been told already.
  if (converted.unmatched > unreadable) {
    const missing = converted.unmatched - unreadable;
    skipped.push(
      missing === 1
        ? `${label}: a file the export doesn't hold left out`
        : `${label}: ${missing} files the export doesn't hold left out`,
    );
  }
  let html = converted.html;
  // Every stored file the text does not place goes at the end, also one whose bytes a later
  // resource repeats: it would otherwise be stored but shown nowhere.
  for (const info of stored) {
    if (!converted.placed.has(info.id)) html += attachmentHtml(info);
  }
  if (note.sourceUrl) {
    const url = escapeHtml(note.sourceUrl);
    html += `<p>Source: <a href="${url}">${url}</a></p>`;
  }
  return { html, skipped };
}

/** The note sorts by its Evernote change time rather than by the time of the import. */
function finish(record: NoteRecord, updated: number): void {
  record.edited = updated;
  saveNote(record);
  notifyChange({ note: record.id });
}
