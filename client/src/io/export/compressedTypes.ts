/**
 * Which attachments the archive stores as they are: files whose own format is compressed
 * already, which deflating would only make slower for next to no gain.
 */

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

export function isCompressed(mime: string): boolean {
  const type = mime.split(';')[0]!.trim().toLowerCase();
  return COMPRESSED_TYPES.has(type) || type.startsWith('video/') || type === 'audio/mpeg';
}
