import type { IncomingMessage } from 'node:http';
import type { Db } from '../db.ts';
import { HttpError } from '../http/errors.ts';
import { sessionBySecret, type Session } from './sessions.ts';
import { getUser, type User } from './users.ts';

export const SESSION_COOKIE = 'marlix_notes_session';

export interface Auth {
  user: User;
  session: Session;
}

export function cookieValue(req: IncomingMessage, name: string): string | undefined {
  for (const part of (req.headers.cookie ?? '').split(';')) {
    const eq = part.indexOf('=');
    if (eq > 0 && part.slice(0, eq).trim() === name) return part.slice(eq + 1).trim();
  }
  return undefined;
}

export function sessionCookie(secret: string, secure: boolean): string {
  const attrs = [`${SESSION_COOKIE}=${secret}`, 'Path=/', 'HttpOnly', 'SameSite=Lax'];
  attrs.push('Max-Age=31536000');
  if (secure) attrs.push('Secure');
  return attrs.join('; ');
}

export function clearedSessionCookie(secure: boolean): string {
  return `${SESSION_COOKIE}=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0${secure ? '; Secure' : ''}`;
}

/** App builds send a bearer token (then it alone counts); web builds send the cookie. */
export function authSecret(req: IncomingMessage): string {
  const header = req.headers.authorization;
  if (header !== undefined) {
    const m = /^Bearer(?: (.*))?$/i.exec(header.trim());
    return m?.[1]?.trim() ?? '';
  }
  return cookieValue(req, SESSION_COOKIE) ?? '';
}

export function authBySecret(db: Db, secret: string): Auth | null {
  const session = sessionBySecret(db, secret);
  if (!session) return null;
  const user = getUser(db, session.sub);
  return user ? { user, session } : null;
}

export function optionalAuth(db: Db, req: IncomingMessage): Auth | null {
  return authBySecret(db, authSecret(req));
}

export function requireAuth(db: Db, req: IncomingMessage): Auth {
  const auth = optionalAuth(db, req);
  if (!auth) throw new HttpError(401, "You're signed out. Please sign in again.");
  return auth;
}
