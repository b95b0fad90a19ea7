/**
 * The CRC-32 a zip entry carries of its bytes. The zip writer computes it itself for the entries
 * it deflates; an entry deflated by the engine reaches the writer already compressed, so its
 * checksum has to be taken here from the bytes before they go in.
 */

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
