import { requireAuth } from '../accounts/authenticate.ts';
import { readJson } from '../http/body.ts';
import { forbidden, notFound } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { sendJson, sendNoContent } from '../http/respond.ts';
import { removeFileData } from '../files/store.ts';
import type { Services } from '../services.ts';
import { noteRole } from './access.ts';
import { deleteNote, noteEntry } from './notes.ts';
import { applyPush, parsePush } from './push.ts';
import { parseCursor, pull } from './pull.ts';
import { getNote } from './store.ts';

export function addSyncRoutes(router: Router, s: Services): void {
  router.add('POST', '/api/sync', async ({ req, res }) => {
    const auth = requireAuth(s.db, req);
    const push = parsePush(await readJson(req, s.pushLimit));
    const fx = applyPush(s.db, auth.user.sub, push);
    for (const id of fx.reminderNotes) s.reminders.noteChanged(id);
    s.live.changed(fx.told, auth.session.id);
    sendJson(res, 200, fx.reply);
  });

  router.add('GET', '/api/sync', ({ req, res, url }) => {
    const auth = requireAuth(s.db, req);
    const since = parseCursor(url.searchParams.get('since'));
    sendJson(res, 200, pull(s.db, auth.user.sub, since));
  });

  router.add('GET', '/api/notes/:id', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    const note = getNote(s.db, params['id']!);
    const entry = note && noteEntry(s.db, note, auth.user.sub, { full: true });
    if (!entry) throw notFound("This note isn't here.");
    sendJson(res, 200, entry);
  });

  router.add('DELETE', '/api/notes/:id', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    const note = getNote(s.db, params['id']!);
    const role = note && noteRole(s.db, note, auth.user.sub);
    if (!note || !role) throw notFound("This note isn't here.");
    if (role !== 'owner') throw forbidden("Only the note's owner can delete it.");
    const { fileIds, told } = s.db.transaction(() => deleteNote(s.db, note.id))();
    for (const id of fileIds) removeFileData(s.dataDir, id);
    s.reminders.noteChanged(note.id);
    s.live.changed(told, auth.session.id);
    sendNoContent(res);
  });
}
