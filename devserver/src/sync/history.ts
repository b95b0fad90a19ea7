import { requireAuth } from '../accounts/authenticate.ts';
import { notFound } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { sendJson } from '../http/respond.ts';
import type { Services } from '../services.ts';
import { noteRole } from './access.ts';
import { toBase64 } from './docs.ts';
import { getNote, type NoteRow } from './store.ts';

export function addHistoryRoutes(router: Router, s: Services): void {
  const visibleNote = (req: Parameters<typeof requireAuth>[1], id: string): NoteRow => {
    const auth = requireAuth(s.db, req);
    const note = getNote(s.db, id);
    if (!note || !noteRole(s.db, note, auth.user.sub)) throw notFound("This note isn't here.");
    return note;
  };

  router.add('GET', '/api/notes/:id/history', ({ req, res, params }) => {
    const note = visibleNote(req, params['id']!);
    const rows = s.db
      .prepare('SELECT id, at FROM note_versions WHERE note_id = ? ORDER BY at DESC')
      .all(note.id) as { id: string; at: number }[];
    sendJson(
      res,
      200,
      rows.map((r) => ({ id: r.id, at: new Date(r.at).toISOString() })),
    );
  });

  router.add('GET', '/api/notes/:id/history/:versionId', ({ req, res, params }) => {
    const note = visibleNote(req, params['id']!);
    const row = s.db
      .prepare('SELECT state FROM note_versions WHERE id = ? AND note_id = ?')
      .get(params['versionId']!, note.id) as { state: Buffer } | undefined;
    if (!row) throw notFound("That version isn't here.");
    sendJson(res, 200, { data: toBase64(new Uint8Array(row.state)) });
  });
}
