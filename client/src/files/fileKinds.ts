/** The media types shown as pictures; everything else is shown as a file chip. */
const IMAGE_TYPES = new Set(
  ['png', 'jpeg', 'jpg', 'gif', 'webp', 'avif', 'bmp', 'svg+xml'].map((sub) => `image/${sub}`),
);

/**
 * True when an attachment of this media type is shown as a picture. The test is exact and
 * case-sensitive: types the web view cannot draw everywhere (image/tiff, image/heic) are files.
 */
export function isImage(mime: string): boolean {
  return IMAGE_TYPES.has(mime);
}
