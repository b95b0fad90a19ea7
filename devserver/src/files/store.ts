import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { createHash } from 'node:crypto';
import type { Db } from '../db.ts';

/** A row of the files table: an attachment's record; its bytes live in the data folder. */
export interface FileRow {
  id: string;
  note_id: string;
  uploader: string;
  name: string;
  mime: string;
  size: number;
}

export function filesDir(dataDir: string): string {
  return join(dataDir, 'files');
}

/** Bytes live under a digest of the id, so no id can name a path of its own. */
export function filePath(dataDir: string, id: string): string {
  return join(filesDir(dataDir), createHash('sha256').update(id).digest('hex'));
}

export function removeFileData(dataDir: string, id: string): void {
  rmSync(filePath(dataDir, id), { force: true });
}

export function getFile(db: Db, id: string): FileRow | undefined {
  return db.prepare('SELECT * FROM files WHERE id = ?').get(id) as FileRow | undefined;
}

/** Records a file, or replaces the record of one uploaded again under its id. */
export function saveFile(db: Db, file: FileRow): void {
  db.prepare(
    `INSERT INTO files (id, note_id, uploader, name, mime, size, created) VALUES (?, ?, ?, ?, ?, ?, ?)
     ON CONFLICT(id) DO UPDATE SET uploader = excluded.uploader, name = excluded.name,
       mime = excluded.mime, size = excluded.size`,
  ).run(file.id, file.note_id, file.uploader, file.name, file.mime, file.size, Date.now());
}

export function storageUsed(db: Db, sub: string): number {
  const row = db
    .prepare('SELECT COALESCE(SUM(size), 0) AS n FROM files WHERE uploader = ?')
    .get(sub) as { n: number };
  return row.n;
}
