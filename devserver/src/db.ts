import Database from 'better-sqlite3';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

export type Db = Database.Database;

const SCHEMA = `
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);

CREATE TABLE IF NOT EXISTS users (
  sub TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  created INTEGER NOT NULL
);

-- Only hashes of tokens and cookie values are kept; the id is the public handle of a session.
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  sub TEXT NOT NULL REFERENCES users(sub),
  kind TEXT NOT NULL,
  label TEXT NOT NULL,
  created INTEGER NOT NULL,
  last_used INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS auth_codes (
  code_hash TEXT PRIMARY KEY,
  sub TEXT NOT NULL,
  redirect_uri TEXT NOT NULL,
  challenge TEXT NOT NULL,
  state TEXT NOT NULL,
  expires INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS notebooks (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  created INTEGER NOT NULL,
  fields TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS notebook_members (
  notebook_id TEXT NOT NULL,
  sub TEXT NOT NULL,
  role TEXT NOT NULL,
  PRIMARY KEY (notebook_id, sub)
);

-- notebook mirrors the shared register "notebook" so that a notebook's notes can be found.
CREATE TABLE IF NOT EXISTS notes (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  created INTEGER NOT NULL,
  fields TEXT NOT NULL,
  notebook TEXT,
  state BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS notes_by_notebook ON notes(notebook);
CREATE INDEX IF NOT EXISTS notes_by_owner ON notes(owner);

CREATE TABLE IF NOT EXISTS note_user_fields (
  note_id TEXT NOT NULL,
  sub TEXT NOT NULL,
  fields TEXT NOT NULL,
  PRIMARY KEY (note_id, sub)
);

CREATE TABLE IF NOT EXISTS note_members (
  note_id TEXT NOT NULL,
  sub TEXT NOT NULL,
  role TEXT NOT NULL,
  PRIMARY KEY (note_id, sub)
);

-- Every accepted document update, so that a pull sends only what came after its cursor.
CREATE TABLE IF NOT EXISTS note_updates (
  note_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (note_id, seq)
);

CREATE TABLE IF NOT EXISTS deleted_notes (id TEXT PRIMARY KEY, deleted INTEGER NOT NULL);

CREATE TABLE IF NOT EXISTS note_versions (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL,
  day TEXT NOT NULL,
  at INTEGER NOT NULL,
  state BLOB NOT NULL,
  UNIQUE (note_id, day)
);

CREATE TABLE IF NOT EXISTS files (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL,
  uploader TEXT NOT NULL,
  name TEXT NOT NULL,
  mime TEXT NOT NULL,
  size INTEGER NOT NULL,
  created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS files_by_note ON files(note_id);
CREATE INDEX IF NOT EXISTS files_by_uploader ON files(uploader);

CREATE TABLE IF NOT EXISTS invites (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  object_id TEXT NOT NULL,
  email TEXT NOT NULL COLLATE NOCASE,
  role TEXT NOT NULL,
  from_sub TEXT NOT NULL,
  created INTEGER NOT NULL,
  UNIQUE (kind, object_id, email)
);

-- One row per person and thing they can see (or could see until lately); seq orders the pull.
CREATE TABLE IF NOT EXISTS feed (
  sub TEXT NOT NULL,
  kind TEXT NOT NULL,
  id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  access_seq INTEGER,
  PRIMARY KEY (sub, kind, id)
);
CREATE INDEX IF NOT EXISTS feed_by_seq ON feed(sub, seq);
-- Everyone's row of one thing, read at each change of it.
CREATE INDEX IF NOT EXISTS feed_by_thing ON feed(kind, id);

CREATE TABLE IF NOT EXISTS push_subscriptions (
  endpoint TEXT PRIMARY KEY,
  sub TEXT NOT NULL,
  session_id TEXT NOT NULL,
  body TEXT NOT NULL,
  created INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS reminders_fired (
  note_id TEXT NOT NULL,
  at TEXT NOT NULL,
  PRIMARY KEY (note_id, at)
);
`;

export function openDb(dataDir: string): Db {
  mkdirSync(dataDir, { recursive: true });
  const db = new Database(join(dataDir, 'notes.sqlite3'));
  keepStatements(db);
  db.pragma('journal_mode = WAL');
  db.pragma('synchronous = NORMAL');
  db.exec(SCHEMA);
  return db;
}

/**
 * Compiles each SQL text once. The handlers prepare their statements where they use them, and
 * compiling costs more than running one of them, many times over in a push of a hundred notes.
 * Nothing here iterates a statement lazily, so one statement may serve every caller.
 */
function keepStatements(db: Db): void {
  const compile = db.prepare.bind(db);
  const kept = new Map<string, Database.Statement>();
  db.prepare = ((sql: string) => {
    let statement = kept.get(sql);
    if (!statement) {
      statement = compile(sql);
      kept.set(sql, statement);
    }
    return statement;
  }) as Db['prepare'];
}

export function getMeta(db: Db, key: string): string | undefined {
  const row = db.prepare('SELECT value FROM meta WHERE key = ?').get(key) as
    { value: string } | undefined;
  return row?.value;
}

export function setMeta(db: Db, key: string, value: string): void {
  db.prepare(
    'INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
  ).run(key, value);
}

/** The next value of the one change counter; cursors are values of it. */
export function nextSeq(db: Db): number {
  const seq = Number(getMeta(db, 'seq') ?? '0') + 1;
  setMeta(db, 'seq', String(seq));
  return seq;
}
