import { badRequest } from './errors.ts';

/** Small checks for request bodies; each failure names the member at fault. */
export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function expectObject(value: unknown, what: string): JsonObject {
  if (!isObject(value)) throw badRequest(`${what} must be a JSON object.`);
  return value;
}

export function expectArray(value: unknown, what: string): Json[] {
  if (!Array.isArray(value)) throw badRequest(`${what} must be a list.`);
  return value as Json[];
}

export function expectString(obj: JsonObject, key: string, what = `"${key}"`): string {
  const value = obj[key];
  if (typeof value !== 'string') throw badRequest(`${what} must be a text.`);
  return value;
}

export function optionalString(obj: JsonObject, key: string): string | undefined {
  if (obj[key] === undefined) return undefined;
  return expectString(obj, key);
}

export function expectId(obj: JsonObject, key: string, what = `"${key}"`): string {
  const value = expectString(obj, key, what);
  if (!isId(value)) throw badRequest(`${what} must be an id of 1 to 200 visible characters.`);
  // An address folds these away (/api/notes/.. is /api), so such a thing could never be
  // fetched, deleted or shared.
  if (value === '.' || value === '..') throw badRequest(`${what} cannot be "." or "..".`);
  return value;
}

/** Ids come from clients (UUIDs in practice); anything printable and short is taken. */
export function isId(value: string): boolean {
  return /^[\x21-\x7e]{1,200}$/.test(value);
}

/** The role given to a member or an invitation. */
export function expectRole(obj: JsonObject): 'editor' | 'viewer' {
  const role = obj['role'];
  if (role !== 'editor' && role !== 'viewer') {
    throw badRequest('"role" must be "editor" or "viewer".');
  }
  return role;
}

export function normaliseEmail(text: string): string | null {
  const email = text.trim().toLowerCase();
  return /^[^\s@]{1,64}@[^\s@]+\.[^\s@]+$/.test(email) && email.length <= 254 ? email : null;
}
