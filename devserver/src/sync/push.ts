import type { Db } from '../db.ts';
import { badRequest } from '../http/errors.ts';
import { expectArray, expectId, expectObject, type Json } from '../http/validate.ts';
import { noteRole, notebookRole } from './access.ts';
import { applyUpdates, decodeUpdate, EMPTY_STATE, mergeUpdates } from './docs.ts';
import { bumpNote, bumpNoteFor, bumpNotebook } from './feed.ts';
import { insertNote, recordContent } from './notes.ts';
import { mergeRegisters, parseRegisterMap, type RegisterMap } from './registers.ts';
import {
  getNote,
  getNotebook,
  isNoteDeleted,
  saveNoteFields,
  saveNotebookFields,
  saveUserFields,
  userFields,
} from './store.ts';

interface PushedNotebook {
  id: string;
  f: RegisterMap;
}

interface PushedNote {
  id: string;
  f: RegisterMap;
  u: RegisterMap;
  updates: Uint8Array[];
}

export interface PushReply {
  ok: string[];
  errors: { id: string; status: number; error: string }[];
}

/** Checks the whole body before anything is stored, so a bad push changes nothing. */
export function parsePush(body: unknown): { notebooks: PushedNotebook[]; notes: PushedNote[] } {
  const obj = expectObject(body, 'The push');
  const notebooks = expectArray(obj['notebooks'], '"notebooks"').map((item: Json, i) => {
    const what = `notebooks[${i}]`;
    const entry = expectObject(item, what);
    return {
      id: expectId(entry, 'id', `${what}.id`),
      f: parseRegisterMap(entry['f'], `${what}.f`),
    };
  });
  const notes = expectArray(obj['notes'], '"notes"').map((item: Json, i) => {
    const what = `notes[${i}]`;
    const entry = expectObject(item, what);
    const updates = expectArray(entry['updates'] ?? [], `${what}.updates`).map((u, j) => {
      if (typeof u !== 'string') throw badRequest(`${what}.updates[${j}] must be a base64 text.`);
      return decodeUpdate(u, `${what}.updates[${j}]`);
    });
    return {
      id: expectId(entry, 'id', `${what}.id`),
      f: parseRegisterMap(entry['f'], `${what}.f`),
      u: parseRegisterMap(entry['u'], `${what}.u`),
      updates,
    };
  });
  return { notebooks, notes };
}

export interface PushEffects {
  reply: PushReply;
  /** People whose feed changed. */
  told: Set<string>;
  /** Notes whose "reminder" may have changed. */
  reminderNotes: string[];
}

function pushNotebook(db: Db, sub: string, nb: PushedNotebook, fx: PushEffects): void {
  const existing = getNotebook(db, nb.id);
  if (!existing) {
    const { merged } = mergeRegisters({}, nb.f);
    db.prepare('INSERT INTO notebooks (id, owner, created, fields) VALUES (?, ?, ?, ?)').run(
      nb.id,
      sub,
      Date.now(),
      JSON.stringify(merged),
    );
    bumpNotebook(db, nb.id).forEach((s) => fx.told.add(s));
    fx.reply.ok.push(nb.id);
    return;
  }
  const { merged, changed } = mergeRegisters(existing.f, nb.f);
  if (existing.owner !== sub) {
    if (!notebookRole(db, existing, sub)) {
      fx.reply.errors.push({ id: nb.id, status: 404, error: "This notebook isn't here." });
    } else if (changed.length > 0) {
      fx.reply.errors.push({
        id: nb.id,
        status: 403,
        error: "Only the notebook's owner can change it.",
      });
    } else {
      fx.reply.ok.push(nb.id);
    }
    return;
  }
  if (changed.length > 0) {
    saveNotebookFields(db, nb.id, merged);
    bumpNotebook(db, nb.id, changed.includes('deleted')).forEach((s) => fx.told.add(s));
  }
  fx.reply.ok.push(nb.id);
}

function pushNote(db: Db, sub: string, note: PushedNote, fx: PushEffects): void {
  if (isNoteDeleted(db, note.id)) {
    fx.reply.errors.push({ id: note.id, status: 404, error: 'This note was deleted.' });
    return;
  }
  const existing = getNote(db, note.id);
  if (!existing) {
    const { merged } = mergeRegisters({}, note.f);
    const content = applyUpdates(EMPTY_STATE, note.updates);
    insertNote(db, note.id, sub, merged, content.state);
    if (content.changed) recordContent(db, note.id, content.state, mergeUpdates(note.updates));
    saveUserFields(db, note.id, sub, mergeRegisters({}, note.u).merged);
    bumpNote(db, note.id).forEach((s) => fx.told.add(s));
    fx.reminderNotes.push(note.id);
    fx.reply.ok.push(note.id);
    return;
  }
  const role = noteRole(db, existing, sub);
  if (!role) {
    // Somebody else's note: answered as unknown, which tells nothing about it.
    fx.reply.errors.push({ id: note.id, status: 404, error: "This note isn't here." });
    return;
  }
  const shared = mergeRegisters(existing.f, note.f);
  const content = applyUpdates(existing.state, note.updates);
  if (role === 'viewer' && (shared.changed.length > 0 || content.changed)) {
    fx.reply.errors.push({ id: note.id, status: 403, error: 'You can only view this note.' });
    return;
  }
  const own = mergeRegisters(userFields(db, note.id, sub), note.u);
  if (own.changed.length > 0) saveUserFields(db, note.id, sub, own.merged);
  if (shared.changed.length > 0) saveNoteFields(db, note.id, shared.merged);
  if (content.changed) recordContent(db, note.id, content.state, mergeUpdates(note.updates));
  if (shared.changed.length > 0 || content.changed) {
    bumpNote(db, note.id).forEach((s) => fx.told.add(s));
  } else if (own.changed.length > 0) {
    bumpNoteFor(db, note.id, sub);
    fx.told.add(sub);
  }
  if (shared.changed.includes('reminder') || shared.changed.includes('binned')) {
    fx.reminderNotes.push(note.id);
  }
  fx.reply.ok.push(note.id);
}

/** Applies a checked push in one transaction: notebooks first, so notes can name them. */
export function applyPush(db: Db, sub: string, push: ReturnType<typeof parsePush>): PushEffects {
  const fx: PushEffects = { reply: { ok: [], errors: [] }, told: new Set(), reminderNotes: [] };
  db.transaction(() => {
    for (const nb of push.notebooks) pushNotebook(db, sub, nb, fx);
    for (const note of push.notes) pushNote(db, sub, note, fx);
  })();
  return fx;
}
