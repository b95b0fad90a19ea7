/**
 * Signs in against the local notes service through the desktop road. The shell's sign-in
 * window is played by fetch: it loads the account page, picks an account the way the page's
 * form does, and hands back the redirect the service answers with.
 */
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { apiRequest } from './apiRequest';
import { startServer, type RunningServer } from './testing/devserver';
import { startSignIn } from './signIn';
import { getToken } from './token';

let server: RunningServer | undefined;
let dataDir: string | undefined;

beforeAll(async () => {
  dataDir = mkdtempSync(join(tmpdir(), 'marlix-signin-'));
  server = await startServer({ port: 0, dataDir });
});
afterAll(async () => {
  resetPlatform();
  await server?.close();
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

/** What the sign-in window does when the person picks `sub` on the account page. */
async function signInWindow(address: string, sub: string): Promise<string> {
  const page = await fetch(address);
  expect(page.status).toBe(200);
  const form = new URLSearchParams(new URL(address).searchParams);
  form.set('user', sub);
  const chosen = await fetch(new URL(address).origin + new URL(address).pathname, {
    method: 'POST',
    body: form,
    redirect: 'manual',
  });
  const redirect = chosen.headers.get('Location');
  if (!redirect) throw new Error(`The account page answered ${chosen.status} without a redirect.`);
  return redirect;
}

test('the desktop road signs in and the token works', async () => {
  localStorage.clear();
  localStorage.setItem('marlix-notes-server', server!.url + '/');
  const shell = installShell((cmd, args) => signInWindow(String(args['url']), 'alice'));

  await startSignIn();

  expect(shell.calls.map((c) => c.cmd)).toEqual(['sign_in']);
  expect(getToken()).toMatch(/.{20,}/);
  await expect(apiRequest('GET', '/api/me')).resolves.toMatchObject({ sub: 'alice' });
  const sessions = await apiRequest<{ label: string; current: boolean }[]>('GET', '/api/sessions');
  expect(sessions).toContainEqual(
    expect.objectContaining({ label: 'Marlix Notes (desktop, Linux)', current: true }),
  );
});
