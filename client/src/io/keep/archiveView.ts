/**
 * The Keep folders of a Takeout zip as a map from the path inside the folder to the bytes.
 * Sizes are checked from the zip's directory before anything is inflated, so a zip bomb is
 * refused instead of filling the page's memory.
 */
import { unzipSync } from 'fflate';
import type { UnzipFileInfo } from 'fflate';

/** More than any Keep export a page could hold in memory while importing it. */
export const MAX_UNPACKED_BYTES = 1024 * 1024 * 1024;
/** Entries larger than this must not expand more than `MAX_RATIO` times. */
const RATIO_CHECKED_FROM = 1024 * 1024;
/** Text compresses perhaps tenfold; a zip bomb nearly a thousandfold. */
export const MAX_RATIO = 200;

export class ArchiveRefused extends Error {
  override name = 'ArchiveRefused';
}

/** The path inside its Keep folder, or nothing for an entry outside every Keep folder. */
export function keepPath(name: string): string | undefined {
  if (name.endsWith('/')) return undefined;
  const segments = name.split('/');
  if (segments.length < 2) return undefined;
  const last = segments.lastIndexOf('Keep', segments.length - 2);
  if (last < 0) return undefined;
  return segments.slice(last + 1).join('/');
}

/**
 * Zip entry names are UTF-8 in any recent writer, with or without the flag that says so;
 * a name that is not UTF-8 is read as Latin-1 rather than refused.
 */
function decodeName(bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('latin1').decode(bytes);
  }
}

export function archiveView(zip: Uint8Array): Map<string, Uint8Array> {
  const wanted: UnzipFileInfo[] = [];
  unzipSync(zip, {
    filenameDecoder: decodeName,
    filter(entry) {
      if (keepPath(entry.name) !== undefined) wanted.push(entry);
      return false;
    },
  });
  let total = 0;
  for (const entry of wanted) {
    total += entry.originalSize;
    if (total > MAX_UNPACKED_BYTES) {
      throw new ArchiveRefused(
        'That zip would unpack to more than 1 GB, more than an import can hold, so nothing was imported.',
      );
    }
    if (entry.originalSize > RATIO_CHECKED_FROM && entry.originalSize > entry.size * MAX_RATIO) {
      throw new ArchiveRefused(
        `That zip isn't a Keep export: ${entry.name} would unpack to over ${MAX_RATIO} times its size, as a zip bomb does. Nothing was imported.`,
      );
    }
  }
  const unpacked = unzipSync(zip, {
    filenameDecoder: decodeName,
    filter: (entry) => keepPath(entry.name) !== undefined,
  });
  const view = new Map<string, Uint8Array>();
  for (const [name, bytes] of Object.entries(unpacked)) view.set(keepPath(name)!, bytes);
  return view;
}

/** Note files: JSON straight inside the Keep folder, apart from the labels' list. */
export function noteFiles(view: ReadonlyMap<string, Uint8Array>): string[] {
  return [...view.keys()].filter(
    (path) => path.endsWith('.json') && !path.includes('/') && path !== 'Labels.json',
  );
}
