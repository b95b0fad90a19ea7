/**
 * A stand-in for the attachments store in the import and export tests: files live in memory,
 * and a file can be made unavailable as if it were on another device while offline.
 */
import type { AttachmentInfo } from '../../files';

export interface StoredFile {
  noteId: string;
  name: string;
  mime: string;
  bytes: Uint8Array;
}

export const storedFiles = new Map<string, StoredFile>();
export const unavailable = new Set<string>();
/** Files whose reading fails, as a broken or closed store's would. */
export const unreadable = new Set<string>();

export function resetFiles(): void {
  storedFiles.clear();
  unavailable.clear();
  unreadable.clear();
}

export const fakeFilesModule = {
  async addFile(noteId: string, file: Blob, name?: string): Promise<AttachmentInfo> {
    const id = crypto.randomUUID();
    const stored: StoredFile = {
      noteId,
      name: name || 'file',
      mime: file.type || 'application/octet-stream',
      bytes: new Uint8Array(await file.arrayBuffer()),
    };
    storedFiles.set(id, stored);
    return { id, name: stored.name, mime: stored.mime, size: stored.bytes.length };
  },
  async fileBlob(id: string): Promise<Blob | undefined> {
    if (unreadable.has(id)) throw new DOMException('The store could not be read.', 'UnknownError');
    const stored = storedFiles.get(id);
    if (!stored || unavailable.has(id)) return undefined;
    return new Blob([stored.bytes as Uint8Array<ArrayBuffer>], { type: stored.mime });
  },
  async fileUrl(): Promise<string | undefined> {
    return undefined;
  },
  isImage: (mime: string): boolean =>
    /^image\/(png|jpeg|jpg|gif|webp|avif|bmp|svg\+xml)$/.test(mime),
  sizeText: (size: number): string => `${size} B`,
};

/** The files stored for a note, in the order they were added. */
export function filesOf(noteId: string): StoredFile[] {
  return [...storedFiles.values()].filter((file) => file.noteId === noteId);
}
