import type { Db } from '../db.ts';
import { newId } from '../secrets.ts';

export interface User {
  sub: string;
  name: string;
  email: string;
}

/** Accounts every data folder starts with; "dev" is the development sign-in's account. */
export const SEEDED_USERS: readonly User[] = [
  { sub: 'dev', name: 'Dev User', email: 'dev@example.test' },
  { sub: 'alice', name: 'Alice Archer', email: 'alice@example.test' },
  { sub: 'bob', name: 'Bob Baker', email: 'bob@example.test' },
];

export function seedUsers(db: Db): void {
  const insert = db.prepare(
    'INSERT OR IGNORE INTO users (sub, name, email, created) VALUES (?, ?, ?, ?)',
  );
  for (const u of SEEDED_USERS) insert.run(u.sub, u.name, u.email, Date.now());
}

export function getUser(db: Db, sub: string): User | undefined {
  return db.prepare('SELECT sub, name, email FROM users WHERE sub = ?').get(sub) as
    User | undefined;
}

export function userByEmail(db: Db, email: string): User | undefined {
  return db.prepare('SELECT sub, name, email FROM users WHERE email = ?').get(email) as
    User | undefined;
}

export function listUsers(db: Db): User[] {
  return db.prepare('SELECT sub, name, email FROM users ORDER BY created, name').all() as User[];
}

/** The account with this (already normalised) e-mail, made on first use. */
export function findOrCreateUser(db: Db, name: string, email: string): User {
  const existing = userByEmail(db, email);
  if (existing) return existing;
  const user = { sub: newId(), name: name || email.split('@')[0]!, email };
  db.prepare('INSERT INTO users (sub, name, email, created) VALUES (?, ?, ?, ?)').run(
    user.sub,
    user.name,
    user.email,
    Date.now(),
  );
  return user;
}
