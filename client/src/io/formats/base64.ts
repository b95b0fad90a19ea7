/**
 * Standard base64 with padding, in one unbroken line, encoded in one pass (slicing the bytes
 * would put padding in the middle unless every slice were a multiple of three bytes). Exports
 * carry megabytes of attachments, so the characters are written as bytes and decoded at once
 * rather than built up as a string of byte values for `btoa`.
 */
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = Uint8Array.from(ALPHABET, (c) => c.charCodeAt(0));
const PAD = '='.charCodeAt(0);

/**
 * Every 12 bits as the two characters that stand for them, laid out as one 16-bit unit in the
 * machine's byte order, so three input bytes cost two table reads and one 32-bit write.
 */
const LITTLE_ENDIAN = new Uint8Array(Uint16Array.of(1).buffer)[0] === 1;
const PAIRS = new Uint16Array(4096);
for (let i = 0; i < 4096; i++) {
  const first = CODES[i >>> 6]!;
  const second = CODES[i & 63]!;
  PAIRS[i] = LITTLE_ENDIAN ? first | (second << 8) : (first << 8) | second;
}
/** Where the first and the second pair of characters go in a 32-bit unit. */
const FIRST_SHIFT = LITTLE_ENDIAN ? 0 : 16;
const SECOND_SHIFT = LITTLE_ENDIAN ? 16 : 0;

/** The engine's own encoder where there is one (the same text, written natively). */
const nativeEncoder = (
  Uint8Array.prototype as Uint8Array & { toBase64?: (this: Uint8Array) => string }
).toBase64;

export function base64Of(bytes: Uint8Array): string {
  if (nativeEncoder) return nativeEncoder.call(bytes);
  return base64OfInScript(bytes);
}

/** The encoder in script, for engines without their own; exported for its tests. */
export function base64OfInScript(bytes: Uint8Array): string {
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  const quads = new Uint32Array(out.buffer);
  const whole = bytes.length - (bytes.length % 3);
  let q = 0;
  for (let i = 0; i < whole; i += 3) {
    const v = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    quads[q++] = (PAIRS[v >>> 12]! << FIRST_SHIFT) | (PAIRS[v & 4095]! << SECOND_SHIFT);
  }
  const left = bytes.length - whole;
  if (left > 0) {
    let o = q * 4;
    const v = (bytes[whole]! << 16) | (left === 2 ? bytes[whole + 1]! << 8 : 0);
    out[o++] = CODES[v >>> 18]!;
    out[o++] = CODES[(v >>> 12) & 63]!;
    out[o++] = left === 2 ? CODES[(v >>> 6) & 63]! : PAD;
    out[o++] = PAD;
  }
  return new TextDecoder().decode(out);
}

/** Every UTF-16 code unit to its digit, or -1 outside the alphabet. */
const VALUES = new Int8Array(65536).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;

/**
 * The bytes of a base64 text without white space, or nothing when it is not base64. Padding
 * may be left out, as many writers do; anything else outside the alphabet is refused.
 */
export function bytesOfBase64(text: string): Uint8Array<ArrayBuffer> | undefined {
  let length = text.length;
  if (length % 4 === 0 && text.endsWith('=')) length -= text.endsWith('==') ? 2 : 1;
  if (length % 4 === 1) return undefined;
  const out = new Uint8Array(Math.floor((length * 3) / 4));
  const whole = length - (length % 4);
  let o = 0;
  for (let i = 0; i < whole; i += 4) {
    const a = VALUES[text.charCodeAt(i)]!;
    const b = VALUES[text.charCodeAt(i + 1)]!;
    const c = VALUES[text.charCodeAt(i + 2)]!;
    const d = VALUES[text.charCodeAt(i + 3)]!;
    if ((a | b | c | d) < 0) return undefined;
    const v = (a << 18) | (b << 12) | (c << 6) | d;
    out[o++] = v >>> 16;
    out[o++] = (v >>> 8) & 0xff;
    out[o++] = v & 0xff;
  }
  // Two or three digits left: one or two more bytes; bits beyond them are dropped.
  if (whole < length) {
    const a = VALUES[text.charCodeAt(whole)]!;
    const b = VALUES[text.charCodeAt(whole + 1)]!;
    const c = length - whole === 3 ? VALUES[text.charCodeAt(whole + 2)]! : 0;
    if ((a | b | c) < 0) return undefined;
    const v = (a << 18) | (b << 12) | (c << 6);
    out[o++] = v >>> 16;
    if (length - whole === 3) out[o++] = (v >>> 8) & 0xff;
  }
  return out;
}
