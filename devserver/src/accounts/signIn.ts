import { readForm, readJson } from '../http/body.ts';
import { badRequest, forbidden } from '../http/errors.ts';
import type { Router } from '../http/router.ts';
import { redirect, sendHtml, sendJson } from '../http/respond.ts';
import { expectObject, expectString, optionalString } from '../http/validate.ts';
import type { Services } from '../services.ts';
import { clearedSessionCookie, optionalAuth, sessionCookie } from './authenticate.ts';
import { CLIENT_ID, redeemCode, userFromForm } from './oidc.ts';
import { accountPage } from './pages.ts';
import { createSession, revokeSession, systemOf } from './sessions.ts';
import { getUser, listUsers } from './users.ts';

/** Only a path on this service: never an open redirect to another site. */
export function safeReturn(value: string | null): string {
  if (!value || !value.startsWith('/') || value.startsWith('//') || value.startsWith('/\\')) {
    return '/';
  }
  return /[\x00-\x1f\x7f]/.test(value) ? '/' : value;
}

export function addSignInRoutes(router: Router, s: Services): void {
  router.add('GET', '/api/auth/app-config', ({ req, res }) =>
    sendJson(res, 200, {
      issuer: s.originFor(req),
      clientId: CLIENT_ID,
      devLogin: s.devLogin,
    }),
  );

  router.add('POST', '/api/auth/app', async ({ req, res }) => {
    const body = expectObject(await readJson(req), 'The body');
    const device = optionalString(body, 'device') ?? '';
    let sub: string;
    if (body['as'] !== undefined) {
      if (!s.devLogin) throw forbidden('Development sign-in is off on this service.');
      const as = expectString(body, 'as');
      // "dev" is the development account; the other seeded accounts let tests sign in as two people.
      if (!getUser(s.db, as)) throw badRequest(`There is no account "${as}".`);
      sub = as;
    } else {
      sub = redeemCode(s.db, {
        code: expectString(body, 'code'),
        verifier: expectString(body, 'verifier'),
        redirectUri: expectString(body, 'redirect_uri'),
        state: expectString(body, 'state'),
      });
    }
    const { secret } = createSession(s.db, sub, 'app', device);
    sendJson(res, 200, { token: secret });
  });

  const page = (creating: boolean) =>
    (async ({ req, res, url }) => {
      const returnTo = creating ? '/' : safeReturn(url.searchParams.get('return'));
      const action = creating ? '/auth/signup' : '/auth/login';
      const render = (error?: string) =>
        accountPage({
          action,
          hidden: { return: returnTo },
          users: listUsers(s.db),
          creating,
          cancellable: false,
          error,
        });
      if (req.method === 'GET') {
        sendHtml(res, 200, render());
        return;
      }
      const form = await readForm(req);
      const user = userFromForm(s.db, form);
      if (typeof user === 'string') {
        sendHtml(res, 400, render(user));
        return;
      }
      const label = `Web browser on ${systemOf(req.headers['user-agent'] ?? '')}`;
      const { secret } = createSession(s.db, user.sub, 'web', label);
      redirect(res, safeReturn(form.get('return')), {
        'Set-Cookie': sessionCookie(secret, s.secure),
      });
    }) satisfies Parameters<Router['add']>[2];

  router.add('GET', '/auth/login', page(false));
  router.add('POST', '/auth/login', page(false));
  router.add('GET', '/auth/signup', page(true));
  router.add('POST', '/auth/signup', page(true));

  router.add('POST', '/auth/logout', ({ req, res }) => {
    const auth = optionalAuth(s.db, req);
    if (auth) {
      revokeSession(s.db, auth.user.sub, auth.session.id);
      s.live.closeSession(auth.session.id);
    }
    res.setHeader('Set-Cookie', clearedSessionCookie(s.secure));
    sendJson(res, 200, { redirect: '/' });
  });
}
