/**
 * Large entries deflated by the engine's own compressor, which is several times faster than
 * deflate in script: fflate's zip writer takes the deflated stream with its CRC and size.
 */
import type { Zip, ZipInputFile } from 'fflate';
import { crc32 } from './crc32';
import type { TakeTurn } from './pageTurns';

/** Entries smaller than this are deflated in script: a stream of its own costs more. */
export const NATIVE_FROM = 256 * 1024;

/** Whether the engine deflates raw streams itself (every current browser engine does). */
export function canDeflateNatively(): boolean {
  try {
    new CompressionStream('deflate-raw');
    return true;
  } catch {
    return false;
  }
}

/**
 * Adds the entry to the zip, its bytes fed to the engine's compressor `slice` bytes at a time
 * with the page's turn between slices.
 */
export async function addDeflatedNatively(
  zip: Zip,
  path: string,
  bytes: Uint8Array,
  slice: number,
  takeTurn: TakeTurn,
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
  for (let at = 0; at < bytes.length; at += slice) {
    await writer.write(bytes.slice(at, at + slice) as Uint8Array<ArrayBuffer>);
    await takeTurn();
  }
  await writer.close();
  await read;
}
