import { md5 } from '@noble/hashes/legacy.js';
import { bytesToHex } from '@noble/hashes/utils.js';

/**
 * The MD5 digest of some bytes as 32 lower-case hex digits. ENEX ties an en-media element to
 * its resource by it; it is no protection against anyone.
 */
export function md5Hex(bytes: Uint8Array): string {
  return bytesToHex(md5(bytes));
}
