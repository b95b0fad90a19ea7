import { createHash, randomBytes, randomUUID } from 'node:crypto';

export function base64url(bytes: Buffer): string {
  return bytes.toString('base64url');
}

/** A bearer token, cookie value or authorisation code: 256 random bits. */
export function newSecret(): string {
  return base64url(randomBytes(32));
}

/** Secrets are stored only as this digest, so a copy of the database signs nobody in. */
export function hashSecret(secret: string): string {
  return createHash('sha256').update(secret, 'utf8').digest('hex');
}

export function newId(): string {
  return randomUUID();
}

/** The PKCE S256 challenge of a verifier. */
export function s256(verifier: string): string {
  return base64url(createHash('sha256').update(verifier, 'ascii').digest());
}
