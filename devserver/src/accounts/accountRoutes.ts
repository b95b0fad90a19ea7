import { generateKeyPairSync } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { getMeta, setMeta, type Db } from '../db.ts';
import { storageUsed } from '../files/store.ts';
import { readJson } from '../http/body.ts';
import { badRequest, notFound } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { sendJson, sendNoContent } from '../http/respond.ts';
import { expectObject, expectString, isObject } from '../http/validate.ts';
import type { Services } from '../services.ts';
import { requireAuth } from './authenticate.ts';
import { listSessions, revokeSession } from './sessions.ts';

/**
 * The Web Push application server key (P-256). Only the public half is ever sent; the private
 * half is kept beside the database for a sender that this service does not have.
 */
export function pushPublicKey(db: Db, dataDir: string): string {
  const known = getMeta(db, 'push_public_key');
  if (known) return known;
  const { publicKey, privateKey } = generateKeyPairSync('ec', { namedCurve: 'prime256v1' });
  const jwk = publicKey.export({ format: 'jwk' });
  const raw = Buffer.concat([
    Buffer.from([4]),
    Buffer.from(jwk.x!, 'base64url'),
    Buffer.from(jwk.y!, 'base64url'),
  ]);
  writeFileSync(
    join(dataDir, 'push-key.pem'),
    privateKey.export({ format: 'pem', type: 'pkcs8' }),
    {
      mode: 0o600,
    },
  );
  const key = raw.toString('base64url');
  setMeta(db, 'push_public_key', key);
  return key;
}

function ownedNotes(db: Db, sub: string): number {
  return (db.prepare('SELECT COUNT(*) AS n FROM notes WHERE owner = ?').get(sub) as { n: number })
    .n;
}

export function addAccountRoutes(router: Router, s: Services): void {
  router.add('GET', '/api/me', ({ req, res }) => {
    const { user } = requireAuth(s.db, req);
    sendJson(res, 200, {
      sub: user.sub,
      name: user.name,
      email: user.email,
      email_verified: true,
      notes: ownedNotes(s.db, user.sub),
      used: storageUsed(s.db, user.sub),
      limit: s.storageLimit,
      fileLimit: s.fileLimit,
    });
  });

  router.add('GET', '/api/sessions', ({ req, res }) => {
    const auth = requireAuth(s.db, req);
    sendJson(
      res,
      200,
      listSessions(s.db, auth.user.sub).map((session) => ({
        id: session.id,
        kind: session.kind,
        label: session.label,
        current: session.id === auth.session.id,
        last_used: new Date(session.last_used).toISOString(),
      })),
    );
  });

  router.add('DELETE', '/api/sessions/:id', ({ req, res, params }) => {
    const auth = requireAuth(s.db, req);
    if (!revokeSession(s.db, auth.user.sub, params['id']!))
      throw notFound("That session isn't here.");
    s.live.closeSession(params['id']!);
    sendNoContent(res);
  });

  router.add('GET', '/api/push/key', ({ req, res }) => {
    requireAuth(s.db, req);
    sendJson(res, 200, { key: pushPublicKey(s.db, s.dataDir) });
  });

  router.add('POST', '/api/push/subscribe', async ({ req, res }) => {
    const auth = requireAuth(s.db, req);
    const body = expectObject(await readJson(req), 'The subscription');
    const endpoint = expectString(body, 'endpoint');
    let url: URL | null = null;
    try {
      url = new URL(endpoint);
    } catch {
      url = null;
    }
    if (!url || url.protocol !== 'https:') throw badRequest('"endpoint" must be an https address.');
    const keys = body['keys'];
    if (!isObject(keys)) throw badRequest('"keys" must hold "p256dh" and "auth".');
    expectString(keys, 'p256dh', '"keys.p256dh"');
    expectString(keys, 'auth', '"keys.auth"');
    s.db
      .prepare(
        `INSERT INTO push_subscriptions (endpoint, sub, session_id, body, created) VALUES (?, ?, ?, ?, ?)
         ON CONFLICT(endpoint) DO UPDATE SET sub = excluded.sub, session_id = excluded.session_id, body = excluded.body`,
      )
      .run(endpoint, auth.user.sub, auth.session.id, JSON.stringify(body), Date.now());
    sendNoContent(res);
  });
}
