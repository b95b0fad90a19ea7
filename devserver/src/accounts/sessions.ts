import type { Db } from '../db.ts';
import { hashSecret, newId, newSecret } from '../secrets.ts';

export type SessionKind = 'app' | 'web';

export interface Session {
  id: string;
  sub: string;
  kind: SessionKind;
  label: string;
  created: number;
  last_used: number;
}

const LABEL_MAX = 100;

/** Makes a session and returns it with its secret, which is never stored. */
export function createSession(
  db: Db,
  sub: string,
  kind: SessionKind,
  label: string,
): { session: Session; secret: string } {
  const secret = newSecret();
  const now = Date.now();
  const session: Session = {
    id: newId(),
    sub,
    kind,
    label: label.trim().slice(0, LABEL_MAX) || (kind === 'app' ? 'App' : 'Web browser'),
    created: now,
    last_used: now,
  };
  db.prepare(
    'INSERT INTO sessions (id, token_hash, sub, kind, label, created, last_used) VALUES (?, ?, ?, ?, ?, ?, ?)',
  ).run(session.id, hashSecret(secret), sub, kind, session.label, now, now);
  return { session, secret };
}

/** The live session of a secret, marked as used now. */
export function sessionBySecret(db: Db, secret: string): Session | undefined {
  if (!secret) return undefined;
  const session = db
    .prepare('SELECT id, sub, kind, label, created, last_used FROM sessions WHERE token_hash = ?')
    .get(hashSecret(secret)) as Session | undefined;
  if (!session) return undefined;
  session.last_used = Date.now();
  db.prepare('UPDATE sessions SET last_used = ? WHERE id = ?').run(session.last_used, session.id);
  return session;
}

export function listSessions(db: Db, sub: string): Session[] {
  return db
    .prepare(
      'SELECT id, sub, kind, label, created, last_used FROM sessions WHERE sub = ? ORDER BY last_used DESC',
    )
    .all(sub) as Session[];
}

/** Ends one of the user's sessions; false when the user has no session with that id. */
export function revokeSession(db: Db, sub: string, id: string): boolean {
  const result = db.prepare('DELETE FROM sessions WHERE id = ? AND sub = ?').run(id, sub);
  db.prepare('DELETE FROM push_subscriptions WHERE session_id = ?').run(id);
  return result.changes > 0;
}

/** The operating system named in a user-agent text, tested as the web client does. */
export function systemOf(userAgent: string): string {
  if (userAgent.includes('Windows')) return 'Windows';
  const apple = userAgent.includes('iPhone') || userAgent.includes('iPad');
  if ((userAgent.includes('Mac OS X') || userAgent.includes('Macintosh')) && !apple) return 'Mac';
  if (userAgent.includes('Android')) return 'Android';
  if (apple) return 'iPhone';
  return 'Linux';
}
