import type { ServerResponse } from 'node:http';
import type { Db } from '../db.ts';
import { badRequest } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { readForm } from '../http/body.ts';
import { redirect, sendHtml, sendJson } from '../http/respond.ts';
import { normaliseEmail } from '../http/validate.ts';
import { hashSecret, newSecret, s256 } from '../secrets.ts';
import type { Services } from '../services.ts';
import { accountPage, messagePage } from './pages.ts';
import { findOrCreateUser, getUser, listUsers, type User } from './users.ts';

/** The OAuth client of the app builds and the redirect addresses registered for it. */
export const CLIENT_ID = 'marlix-notes-app';
export const APP_REDIRECTS: ReadonlySet<string> = new Set([
  'http://127.0.0.1:53683/callback',
  'uk.marlix.notes://auth/callback',
]);
export const AUTHORIZE_PATH = '/oauth/v2/authorize';
const CODE_LIFETIME_MS = 5 * 60 * 1000;
const REQUEST_KEYS = [
  'client_id',
  'redirect_uri',
  'response_type',
  'scope',
  'code_challenge',
  'code_challenge_method',
  'state',
  'prompt',
] as const;

interface AuthorisationRequest {
  redirectUri: string;
  challenge: string;
  state: string;
  creating: boolean;
  /** The request's own parameters, carried through the page's forms. */
  carried: Record<string, string>;
}

type Checked =
  | { ok: AuthorisationRequest }
  /** Shown on the page: the redirect address itself cannot be trusted. */
  | { fatal: string }
  /** Sent back to the (registered) redirect address. */
  | { error: string; description: string; redirectUri: string; state: string };

function checkRequest(p: URLSearchParams): Checked {
  if (p.get('client_id') !== CLIENT_ID) return { fatal: 'This app is not known here.' };
  const redirectUri = p.get('redirect_uri') ?? '';
  if (!APP_REDIRECTS.has(redirectUri)) {
    return { fatal: "That redirect address isn't registered for this app." };
  }
  const state = p.get('state') ?? '';
  const refuse = (error: string, description: string): Checked => ({
    error,
    description,
    redirectUri,
    state,
  });
  if (p.get('response_type') !== 'code') {
    return refuse('unsupported_response_type', 'Only the code flow is offered.');
  }
  const challenge = p.get('code_challenge') ?? '';
  if (p.get('code_challenge_method') !== 'S256' || !/^[A-Za-z0-9_-]{43,128}$/.test(challenge)) {
    return refuse('invalid_request', 'A PKCE challenge with the method S256 is needed.');
  }
  const carried: Record<string, string> = {};
  for (const key of REQUEST_KEYS) {
    const value = p.get(key);
    if (value !== null) carried[key] = value;
  }
  return {
    ok: { redirectUri, challenge, state, creating: p.get('prompt') === 'create', carried },
  };
}

function withQuery(address: string, params: Record<string, string>): string {
  const url = new URL(address);
  for (const [k, v] of Object.entries(params)) url.searchParams.set(k, v);
  return url.toString();
}

/** The account chosen or typed on an account page, or the reason it could not be used. */
export function userFromForm(db: Db, form: URLSearchParams): User | string {
  const sub = form.get('user');
  if (sub) return getUser(db, sub) ?? "That account doesn't exist.";
  const email = normaliseEmail(form.get('email') ?? '');
  if (!email) return 'Type a valid email address.';
  return findOrCreateUser(db, (form.get('name') ?? '').trim().slice(0, 100), email);
}

function issueCode(db: Db, sub: string, request: AuthorisationRequest): string {
  const code = newSecret();
  const now = Date.now();
  db.prepare('DELETE FROM auth_codes WHERE expires < ?').run(now);
  db.prepare(
    'INSERT INTO auth_codes (code_hash, sub, redirect_uri, challenge, state, expires) VALUES (?, ?, ?, ?, ?, ?)',
  ).run(
    hashSecret(code),
    sub,
    request.redirectUri,
    request.challenge,
    request.state,
    now + CODE_LIFETIME_MS,
  );
  return code;
}

export interface CodeExchange {
  code: string;
  verifier: string;
  redirectUri: string;
  state: string;
}

/** Checks a code against its request and answers the account it signs in; a code works once. */
export function redeemCode(db: Db, exchange: CodeExchange): string {
  const hash = hashSecret(exchange.code);
  const row = db.prepare('SELECT * FROM auth_codes WHERE code_hash = ?').get(hash) as
    | { sub: string; redirect_uri: string; challenge: string; state: string; expires: number }
    | undefined;
  db.prepare('DELETE FROM auth_codes WHERE code_hash = ?').run(hash);
  if (!row || row.expires < Date.now()) {
    throw badRequest("That sign-in code isn't valid any more. Please try again.");
  }
  if (row.redirect_uri !== exchange.redirectUri) {
    throw badRequest("The sign-in's redirect address doesn't match.");
  }
  if (row.state !== exchange.state) throw badRequest("The sign-in's state doesn't match.");
  if (
    !/^[A-Za-z0-9._~-]{43,128}$/.test(exchange.verifier) ||
    s256(exchange.verifier) !== row.challenge
  ) {
    throw badRequest("The sign-in's verifier doesn't match.");
  }
  return row.sub;
}

export function discoveryDocument(origin: string): Record<string, unknown> {
  return {
    issuer: origin,
    authorization_endpoint: origin + AUTHORIZE_PATH,
    response_types_supported: ['code'],
    grant_types_supported: ['authorization_code'],
    code_challenge_methods_supported: ['S256'],
    scopes_supported: ['openid', 'profile', 'email', 'offline_access'],
    subject_types_supported: ['public'],
  };
}

export function addOidcRoutes(router: Router, s: Services): void {
  router.add('GET', '/.well-known/openid-configuration', ({ req, res }) =>
    sendJson(res, 200, discoveryDocument(s.originFor(req))),
  );

  const show = (res: ServerResponse, r: AuthorisationRequest, error?: string) =>
    sendHtml(
      res,
      error ? 400 : 200,
      accountPage({
        action: AUTHORIZE_PATH,
        hidden: r.carried,
        users: listUsers(s.db),
        creating: r.creating,
        cancellable: true,
        error,
      }),
    );

  const answer = (res: ServerResponse, checked: Checked) => {
    if ('fatal' in checked) {
      sendHtml(res, 400, messagePage('Sign-in cannot go on', checked.fatal));
      return null;
    }
    if ('error' in checked) {
      redirect(
        res,
        withQuery(checked.redirectUri, {
          error: checked.error,
          error_description: checked.description,
          state: checked.state,
        }),
      );
      return null;
    }
    return checked.ok;
  };

  router.add('GET', AUTHORIZE_PATH, ({ res, url }) => {
    const request = answer(res, checkRequest(url.searchParams));
    if (request) show(res, request);
  });

  router.add('POST', AUTHORIZE_PATH, async ({ req, res }) => {
    const form = await readForm(req);
    const request = answer(res, checkRequest(form));
    if (!request) return;
    const state = request.state;
    if (form.get('cancel')) {
      redirect(
        res,
        withQuery(request.redirectUri, {
          error: 'access_denied',
          error_description: 'Sign-in was cancelled.',
          state,
        }),
      );
      return;
    }
    const user = userFromForm(s.db, form);
    if (typeof user === 'string') {
      show(res, request, user);
      return;
    }
    const code = issueCode(s.db, user.sub, request);
    redirect(res, withQuery(request.redirectUri, { code, state }));
  });
}
