/**
 * The zip writer of the export: the archive's entries as the pieces of one zip file, written
 * a slice at a time so that megabytes of ENEX do not hold the page for seconds.
 */
import { Zip, ZipDeflate, ZipPassThrough } from 'fflate';
import { addDeflatedNatively, canDeflateNatively, NATIVE_FROM } from './nativeDeflate';
import { pageTurns } from './pageTurns';

/** What the zip is written from. */
export interface ZipEntries {
  entries: Record<string, Uint8Array>;
  /** Entries already compressed in their own format (photos, say), stored as they are. */
  stored: Set<string>;
}

/** Bytes fed to the zip writer at a time, and how long it runs before the page's turn. */
const ZIP_SLICE = 256 * 1024;
const ZIP_TURN_MS = 40;

/**
 * The zip of the archive's entries, as the pieces of one file: deflated, apart from files whose
 * own format is compressed already, which deflating would only make slower (the files inside
 * are the same either way). Megabytes of ENEX take seconds to deflate, so the entries are fed
 * to fflate's zip writer a slice at a time and the page gets its turn every few dozen
 * milliseconds.
 */
export async function zipArchive(archive: ZipEntries): Promise<Uint8Array<ArrayBuffer>[]> {
  const pieces: Uint8Array<ArrayBuffer>[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, piece) => {
    if (error) failure ??= error;
    else pieces.push(piece as Uint8Array<ArrayBuffer>);
  });
  const takeTurn = pageTurns(ZIP_TURN_MS);
  for (const [path, bytes] of Object.entries(archive.entries)) {
    if (!archive.stored.has(path) && bytes.length >= NATIVE_FROM && canDeflateNatively()) {
      await addDeflatedNatively(zip, path, bytes, ZIP_SLICE, takeTurn);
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
      await takeTurn();
    } while (at < bytes.length);
    if (failure) throw failure;
  }
  zip.end();
  if (failure) throw failure;
  return pieces;
}
