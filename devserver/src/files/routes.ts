import { createReadStream, createWriteStream, mkdirSync, renameSync, rmSync } from 'node:fs';
import { once } from 'node:events';
import { join } from 'node:path';
import type { IncomingMessage } from 'node:http';
import { requireAuth } from '../accounts/authenticate.ts';
import { HttpError, badRequest, forbidden, notFound } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { sendNoContent } from '../http/respond.ts';
import { isId } from '../http/validate.ts';
import { newId } from '../secrets.ts';
import type { Services } from '../services.ts';
import { noteRole } from '../sync/access.ts';
import { bumpNote } from '../sync/feed.ts';
import { getNote } from '../sync/store.ts';
import { filePath, filesDir, getFile, saveFile, storageUsed } from './store.ts';

export function sizeLabel(bytes: number): string {
  return bytes % 1048576 === 0 ? `${bytes / 1048576} MB` : `${bytes} bytes`;
}

function mimeOf(req: IncomingMessage): string {
  const type = (req.headers['content-type'] ?? '').trim();
  return /^[\w.+-]+\/[\w.+-]+(\s*;.*)?$/.test(type) && type.length <= 200
    ? type
    : 'application/octet-stream';
}

function tooBig(limit: number): HttpError {
  return new HttpError(413, `That file is too big: files can be up to ${sizeLabel(limit)}.`);
}

/** Streams the body to a temporary file; over the limit the rest is read and thrown away. */
async function receive(req: IncomingMessage, path: string, limit: number): Promise<number> {
  const out = createWriteStream(path);
  let size = 0;
  try {
    for await (const chunk of req) {
      size += (chunk as Buffer).length;
      if (size > limit) continue;
      if (!out.write(chunk)) await once(out, 'drain');
    }
  } catch (err) {
    size = -1;
    throw err;
  } finally {
    if (size < 0) rmSync(path, { force: true });
    out.end();
    await once(out, 'close');
  }
  if (size > limit) {
    rmSync(path, { force: true });
    throw tooBig(limit);
  }
  return size;
}

export function addFileRoutes(router: Router, s: Services): void {
  router.add('PUT', '/api/notes/:noteId/files/:fileId', async ({ req, res, params, url }) => {
    const auth = requireAuth(s.db, req);
    const noteId = params['noteId']!;
    const fileId = params['fileId']!;
    if (!isId(fileId)) throw badRequest('The file id must be 1 to 200 visible characters.');
    const note = getNote(s.db, noteId);
    const role = note && noteRole(s.db, note, auth.user.sub);
    if (!note || !role) throw notFound("This note isn't here.");
    if (role === 'viewer') throw forbidden('You can only view this note.');
    const existing = getFile(s.db, fileId);
    if (existing && existing.note_id !== noteId) {
      throw new HttpError(409, 'A file with this id belongs to another note.');
    }
    const declared = Number(req.headers['content-length']);
    if (Number.isFinite(declared) && declared > s.fileLimit) throw tooBig(s.fileLimit);

    mkdirSync(filesDir(s.dataDir), { recursive: true });
    const temp = join(filesDir(s.dataDir), `upload-${newId()}`);
    const size = await receive(req, temp, s.fileLimit);
    const usedElsewhere =
      storageUsed(s.db, auth.user.sub) -
      (existing && existing.uploader === auth.user.sub ? existing.size : 0);
    if (usedElsewhere + size > s.storageLimit) {
      rmSync(temp, { force: true });
      throw new HttpError(413, `Your storage is full (${sizeLabel(s.storageLimit)}).`);
    }
    // Control characters never belong in a file name.
    const name = (url.searchParams.get('name') ?? '').replace(/[\x00-\x1f\x7f]/g, '').trim();
    renameSync(temp, filePath(s.dataDir, fileId));
    const told = s.db.transaction(() => {
      saveFile(s.db, {
        id: fileId,
        note_id: noteId,
        uploader: auth.user.sub,
        name: name.slice(0, 255) || 'file',
        mime: mimeOf(req),
        size,
      });
      // The note's size ("bytes") changed.
      return bumpNote(s.db, noteId);
    })();
    s.live.changed(told, auth.session.id);
    sendNoContent(res);
  });

  router.add('GET', '/api/files/:fileId', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    const file = getFile(s.db, params['fileId']!);
    const note = file && getNote(s.db, file.note_id);
    const allowed =
      file && (file.uploader === auth.user.sub || (note && noteRole(s.db, note, auth.user.sub)));
    if (!file || !allowed) throw notFound("That file isn't here.");
    res.writeHead(200, {
      'Content-Type': file.mime,
      'Content-Length': file.size,
      'Content-Disposition': `attachment; filename*=UTF-8''${encodeURIComponent(file.name)}`,
      // Uploaded files share this origin with the web client: never let one run as a page.
      'Content-Security-Policy': 'sandbox',
      'X-Content-Type-Options': 'nosniff',
      'Cache-Control': 'private, no-cache',
    });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    createReadStream(filePath(s.dataDir, file.id)).pipe(res);
  });
}
