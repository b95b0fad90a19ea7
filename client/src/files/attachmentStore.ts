/**
 * The attachments of notes: each is a `FileRecord` in the local store, uploaded by the sync
 * engine and downloaded from the notes service when a file from another device is first shown,
 * opened or exported.
 */
import { fetchFileBlob } from '../account';
import { getFile, putFile } from '../store';
import type { FileRecord } from '../store';
import { scheduleSync } from '../sync';

/** What the document's "attachment" element records about a stored file. */
export interface AttachmentInfo {
  id: string;
  name: string;
  mime: string;
  size: number;
}

/** How soon after an added file the sync engine runs, so the upload starts promptly. */
const SYNC_AFTER_ADD_MS = 500;

/** Object URLs, made once per file and kept for the page's life (never revoked). */
const urls = new Map<string, string>();
/** The load in progress per file id, shared by every `fileUrl` caller meanwhile. */
const loads = new Map<string, Promise<string | undefined>>();

/**
 * Stores a file as a new attachment of a note and schedules its upload. The name is `name`,
 * else the file's own name, else "file". Fails when the local write fails; nothing is then
 * scheduled.
 */
export async function addFile(noteId: string, file: Blob, name?: string): Promise<AttachmentInfo> {
  const record: FileRecord = {
    id: crypto.randomUUID(),
    noteId,
    name: name || ownName(file) || 'file',
    mime: file.type || 'application/octet-stream',
    size: file.size,
    blob: file,
    uploaded: false,
    created: Date.now(),
  };
  await putFile(record);
  scheduleSync(SYNC_AFTER_ADD_MS);
  return { id: record.id, name: record.name, mime: record.mime, size: record.size };
}

function ownName(file: Blob): string {
  return 'name' in file && typeof file.name === 'string' ? file.name : '';
}

/**
 * An object URL of a file's contents, or nothing when they are neither stored nor obtainable
 * now. Callers asking while a load runs share it, so a list that shows one image in several
 * places downloads it once; a load that found nothing is not remembered, so a later call tries
 * again. Never fails: a card or editor that waits for an image has nowhere to report a failure.
 */
export function fileUrl(id: string): Promise<string | undefined> {
  const cached = urls.get(id);
  if (cached !== undefined) return Promise.resolve(cached);
  const running = loads.get(id);
  if (running) return running;
  const load = loadUrl(id).finally(() => loads.delete(id));
  loads.set(id, load);
  return load;
}

async function loadUrl(id: string): Promise<string | undefined> {
  const contents = await contentsOf(id, { keepOnFailedWrite: true });
  if (!contents) return undefined;
  const url = URL.createObjectURL(contents);
  urls.set(id, url);
  return url;
}

/**
 * A file's contents, from the local store or downloaded and stored, or nothing when neither
 * works (a download that cannot be stored counts as not obtained). Unlike `fileUrl` it keeps no
 * URL and shares no download.
 */
export async function fileBlob(id: string): Promise<Blob | undefined> {
  return contentsOf(id, { keepOnFailedWrite: false });
}

async function contentsOf(
  id: string,
  { keepOnFailedWrite }: { keepOnFailedWrite: boolean },
): Promise<Blob | undefined> {
  let earlier: FileRecord | undefined;
  try {
    earlier = await getFile(id);
  } catch {
    return undefined;
  }
  if (earlier?.blob) return earlier.blob;
  let downloaded: Blob;
  try {
    downloaded = await fetchFileBlob(id);
  } catch {
    return undefined;
  }
  try {
    await putFile(downloadedRecord(id, downloaded, earlier));
  } catch {
    // For showing, the contents in hand are better than a missing-file notice; a full or
    // closed store only means the next page load downloads them again.
    return keepOnFailedWrite ? downloaded : undefined;
  }
  return downloaded;
}

/** Stored as uploaded, so the sync engine never sends the file back to the service. */
function downloadedRecord(id: string, contents: Blob, earlier?: FileRecord): FileRecord {
  return {
    id,
    noteId: earlier?.noteId ?? '',
    name: earlier?.name ?? '',
    mime: contents.type,
    size: contents.size,
    blob: contents,
    uploaded: true,
    created: Date.now(),
  };
}
