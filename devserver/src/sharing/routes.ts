import { requireAuth, type Auth } from '../accounts/authenticate.ts';
import { getUser, userByEmail } from '../accounts/users.ts';
import type { Db } from '../db.ts';
import { readJson } from '../http/body.ts';
import { HttpError, badRequest, forbidden, notFound } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { sendJson, sendNoContent } from '../http/respond.ts';
import { expectObject, expectRole, expectString, normaliseEmail } from '../http/validate.ts';
import type { Services } from '../services.ts';
import { noteRole, notebookRole, peopleOf } from '../sync/access.ts';
import { noteTitle } from '../sync/docs.ts';
import { bumpInvites, bumpNote, bumpNotebook } from '../sync/feed.ts';
import { getNote, getNotebook, members, type Role } from '../sync/store.ts';
import {
  deleteInvite,
  getInvite,
  invitesFor,
  invitesTo,
  removeMember,
  saveInvite,
  setMember,
  type InviteRow,
  type SharedKind,
} from './store.ts';

interface Shared {
  kind: SharedKind;
  id: string;
  owner: string;
  /** The asking person's role on it. */
  role: Role;
}

/** The note or notebook as the asking person may see it; unknown and unseen are alike. */
function sharedThing(db: Db, kind: SharedKind, id: string, sub: string): Shared {
  const thing = kind === 'note' ? getNote(db, id) : getNotebook(db, id);
  const role =
    thing &&
    (kind === 'note'
      ? noteRole(db, thing as NonNullable<ReturnType<typeof getNote>>, sub)
      : notebookRole(db, thing as NonNullable<ReturnType<typeof getNotebook>>, sub));
  if (!thing || !role) throw notFound(`This ${kind} isn't here.`);
  return { kind, id, owner: thing.owner, role };
}

function bumpShared(db: Db, kind: SharedKind, id: string): string[] {
  return kind === 'note' ? bumpNote(db, id) : bumpNotebook(db, id);
}

function requireOwner(thing: Shared): void {
  if (thing.role !== 'owner') throw forbidden(`Only the ${thing.kind}'s owner can share it.`);
}

export function addShareRoutes(router: Router, s: Services): void {
  for (const kind of ['note', 'notebook'] as const) {
    const base = `/api/${kind}s/:id/share`;
    const open = (auth: Auth, id: string) => sharedThing(s.db, kind, id, auth.user.sub);
    const changedFor = (told: Iterable<string>, auth: Auth) =>
      s.live.changed(told, auth.session.id);

    router.add('GET', base, ({ req, res, params }) => {
      const auth = requireAuth(s.db, req);
      const thing = open(auth, params['id']!);
      const people = peopleOf(
        s.db,
        new Map<string, Role>([[thing.owner, 'owner'], ...members(s.db, kind, thing.id)]),
        auth.user.sub,
      ).filter((p) => p.role !== 'owner');
      const invites = invitesFor(s.db, kind, thing.id);
      sendJson(res, 200, { canShare: thing.role === 'owner', people, invites });
    });

    router.add('POST', base, async ({ req, res, params }) => {
      const auth = requireAuth(s.db, req);
      const thing = open(auth, params['id']!);
      requireOwner(thing);
      const body = expectObject(await readJson(req), 'The body');
      const email = normaliseEmail(expectString(body, 'email'));
      const role = expectRole(body);
      if (!email) throw badRequest('Type a valid email address.');
      const owner = getUser(s.db, thing.owner);
      if (owner && owner.email.toLowerCase() === email)
        throw badRequest("That's your own address.");
      const invitee = userByEmail(s.db, email);
      if (invitee && members(s.db, kind, thing.id).has(invitee.sub)) {
        throw new HttpError(409, `${email} already has this ${kind}.`);
      }
      const told = s.db.transaction(() => {
        saveInvite(s.db, kind, thing.id, email, role, auth.user.sub);
        return bumpInvites(s.db, email);
      })();
      changedFor(told, auth);
      sendNoContent(res);
    });

    router.add('PATCH', `${base}/:sub`, async ({ req, res, params }) => {
      const auth = requireAuth(s.db, req);
      const thing = open(auth, params['id']!);
      requireOwner(thing);
      const role = expectRole(expectObject(await readJson(req), 'The body'));
      const sub = params['sub']!;
      if (!members(s.db, kind, thing.id).has(sub)) throw notFound("They aren't a member.");
      const told = s.db.transaction(() => {
        setMember(s.db, kind, thing.id, sub, role);
        return bumpShared(s.db, kind, thing.id);
      })();
      changedFor(told, auth);
      sendNoContent(res);
    });

    router.add('DELETE', `${base}/:sub`, ({ req, res, params }) => {
      const auth = requireAuth(s.db, req);
      const thing = open(auth, params['id']!);
      const sub = params['sub']!;
      if (sub === thing.owner) {
        throw badRequest(`The owner can't leave: delete the ${kind} instead.`);
      }
      if (sub !== auth.user.sub) requireOwner(thing);
      const told = s.db.transaction(() => {
        if (!removeMember(s.db, kind, thing.id, sub)) return null;
        return bumpShared(s.db, kind, thing.id);
      })();
      if (!told && kind === 'note' && sub === auth.user.sub) {
        // Their access comes from the notebook the note is in.
        throw new HttpError(
          409,
          'You have this note through its notebook: leave the notebook instead.',
        );
      }
      if (!told) throw notFound("They aren't a member.");
      changedFor(told, auth);
      sendNoContent(res);
    });
  }

  addInviteRoutes(router, s);
}

function inviteTitle(db: Db, invite: InviteRow): string | undefined {
  if (invite.kind === 'notebook') {
    const nb = getNotebook(db, invite.object_id);
    if (!nb) return undefined;
    const name = nb.f['name']?.v;
    return typeof name === 'string' && name ? name : 'Untitled notebook';
  }
  const note = getNote(db, invite.object_id);
  return note && (noteTitle(note.state) || 'Untitled note');
}

function addInviteRoutes(router: Router, s: Services): void {
  const mine = (auth: Auth, id: string): InviteRow => {
    const invite = getInvite(s.db, id);
    if (!invite || invite.email.toLowerCase() !== auth.user.email.toLowerCase()) {
      throw notFound("That invitation isn't here.");
    }
    return invite;
  };
  const drop = (invite: InviteRow) => {
    deleteInvite(s.db, invite.id);
    return bumpInvites(s.db, invite.email);
  };

  router.add('GET', '/api/invites', ({ req, res }) => {
    const auth = requireAuth(s.db, req);
    const rows = invitesTo(s.db, auth.user.email);
    const list = [];
    for (const invite of rows) {
      const title = inviteTitle(s.db, invite);
      if (title === undefined) continue;
      const from = getUser(s.db, invite.from_sub);
      list.push({
        id: invite.id,
        kind: invite.kind,
        title,
        role: invite.role,
        from: { name: from?.name ?? '', email: from?.email ?? '' },
      });
    }
    sendJson(res, 200, list);
  });

  router.add('POST', '/api/invites/:id/accept', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    const invite = mine(auth, params['id']!);
    const thing =
      invite.kind === 'note'
        ? getNote(s.db, invite.object_id)
        : getNotebook(s.db, invite.object_id);
    const told = s.db.transaction(() => {
      const told = new Set(drop(invite));
      if (!thing) return null;
      if (thing.owner !== auth.user.sub) {
        setMember(s.db, invite.kind, invite.object_id, auth.user.sub, invite.role);
        for (const sub of bumpShared(s.db, invite.kind, invite.object_id)) told.add(sub);
      }
      return told;
    })();
    if (!told) throw notFound(`That ${invite.kind} was deleted.`);
    s.live.changed(told, auth.session.id);
    sendNoContent(res);
  });

  router.add('POST', '/api/invites/:id/decline', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    const invite = mine(auth, params['id']!);
    s.live.changed(s.db.transaction(() => drop(invite))(), auth.session.id);
    sendNoContent(res);
  });

  router.add('DELETE', '/api/invites/:id', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    const invite = getInvite(s.db, params['id']!);
    if (!invite) throw notFound("That invitation isn't here.");
    const thing =
      invite.kind === 'note'
        ? getNote(s.db, invite.object_id)
        : getNotebook(s.db, invite.object_id);
    const allowed =
      invite.from_sub === auth.user.sub ||
      thing?.owner === auth.user.sub ||
      invite.email.toLowerCase() === auth.user.email.toLowerCase();
    if (!allowed) throw forbidden("You can't cancel this invitation.");
    s.live.changed(s.db.transaction(() => drop(invite))(), auth.session.id);
    sendNoContent(res);
  });
}
