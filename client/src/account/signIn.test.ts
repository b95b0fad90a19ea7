import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as plugins from '../bridge/testing/phonePluginFakes';
import { installPhone, installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { startSignIn } from './signIn';
import { fakeFetch, json, type SentRequest } from './testing/fakeFetch';
import { getToken, setToken } from './token';

const settings = vi.hoisted(() => ({ devLogin: false }));
vi.mock('../buildSettings', () => ({
  notesOrigin: 'https://notes.example.test',
  get devLogin() {
    return settings.devLogin;
  },
}));
vi.mock('@capacitor/app', async () =>
  (await import('../bridge/testing/pluginMocks')).pluginModule('app'),
);
vi.mock('@capacitor/browser', async () =>
  (await import('../bridge/testing/pluginMocks')).pluginModule('browser'),
);

const NOTES = 'https://notes.example.test';
const ISSUER = 'https://id.example.test';
const DESKTOP_REDIRECT = 'http://127.0.0.1:53683/callback';
const PHONE_REDIRECT = 'uk.marlix.notes://auth/callback';
const MISMATCH = "The sign-in didn't match. Please try again.";

interface Service {
  /** The app configuration's devLogin. */
  devLogin?: boolean;
  exchange?: () => Response;
  config?: () => Response;
}

/** The notes service and account service as seen by fetch. */
function fakeServices(service: Service = {}): SentRequest[] {
  return fakeFetch((request) => {
    switch (request.url) {
      case `${NOTES}/api/auth/app-config`:
        return service.config
          ? service.config()
          : json(200, {
              issuer: `${ISSUER}/`,
              clientId: 'marlix-notes-app',
              devLogin: service.devLogin ?? false,
            });
      case `${ISSUER}/.well-known/openid-configuration`:
        return json(200, { authorization_endpoint: `${ISSUER}/oauth/authorize` });
      case `${NOTES}/api/auth/app`:
        return service.exchange ? service.exchange() : json(200, { token: 'new-token' });
      default:
        return json(404, { error: `No route ${request.url}` });
    }
  });
}

/** The redirect the account service sends after the person has signed in. */
function redirectFor(address: string, extra: Record<string, string> = { code: 'code-1' }): string {
  const state = new URL(address).searchParams.get('state') ?? '';
  const redirect = new URL(new URL(address).searchParams.get('redirect_uri')!);
  for (const [k, v] of Object.entries({ ...extra, state })) redirect.searchParams.set(k, v);
  return redirect.toString();
}

function exchangeBody(sent: SentRequest[]): Record<string, string> {
  const post = sent.find((r) => r.url === `${NOTES}/api/auth/app`);
  return JSON.parse(String(post?.body));
}

beforeEach(() => {
  localStorage.clear();
  settings.devLogin = false;
  plugins.resetPluginFakes();
});
afterEach(() => {
  resetPlatform();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('desktop sign-in', () => {
  test('shows the account page through the shell and keeps the exchanged token', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0)');
    const sent = fakeServices();
    const shell = installShell((cmd, args) => redirectFor(String(args['url'])));
    await startSignIn();
    expect(getToken()).toBe('new-token');

    expect(shell.calls.map((c) => c.cmd)).toEqual(['sign_in']);
    const address = new URL(String((shell.calls[0]!.args as { url: string }).url));
    expect(address.origin + address.pathname).toBe(`${ISSUER}/oauth/authorize`);
    expect([...address.searchParams.keys()]).toEqual([
      'client_id',
      'redirect_uri',
      'response_type',
      'scope',
      'code_challenge',
      'code_challenge_method',
      'state',
    ]);
    expect(address.searchParams.get('redirect_uri')).toBe(DESKTOP_REDIRECT);

    const body = exchangeBody(sent);
    expect(body).toEqual({
      code: 'code-1',
      verifier: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/),
      redirect_uri: DESKTOP_REDIRECT,
      state: address.searchParams.get('state'),
      device: 'Marlix Notes (desktop, Windows)',
    });
    expect(createHash('sha256').update(body['verifier']!).digest('base64url')).toBe(
      address.searchParams.get('code_challenge'),
    );
    // Nothing here is sent with a token or cookies of its own choosing.
    for (const request of sent) {
      expect(request.headers).not.toHaveProperty('Authorization');
      expect(request.credentials).toBeUndefined();
    }
  });

  test('the sign-up variant asks the account service to create an account', async () => {
    fakeServices();
    const shell = installShell((cmd, args) => redirectFor(String(args['url'])));
    await startSignIn(true);
    const address = new URL(String((shell.calls[0]!.args as { url: string }).url));
    expect(address.searchParams.get('prompt')).toBe('create');
    expect([...address.searchParams.keys()].at(-1)).toBe('prompt');
  });

  test.each([
    {
      why: 'the shell refuses the address',
      shell: () => {
        throw "That sign-in address isn't Marlix ID.";
      },
      message: "That sign-in address isn't Marlix ID.",
    },
    {
      why: 'the window is closed',
      shell: () => {
        throw 'Sign-in was cancelled.';
      },
      message: 'Sign-in was cancelled.',
    },
    {
      why: "someone else's state comes back",
      shell: () => `${DESKTOP_REDIRECT}?code=code-1&state=not-ours`,
      message: MISMATCH,
    },
    {
      why: 'the account service refuses',
      shell: (url: string) =>
        redirectFor(url, { error: 'access_denied', error_description: 'Your account is locked.' }),
      message: 'Your account is locked.',
    },
    {
      why: 'the notes service refuses the code',
      shell: (url: string) => redirectFor(url),
      service: { exchange: () => json(400, { error: "That sign-in code isn't valid any more." }) },
      message: "That sign-in code isn't valid any more.",
    },
    {
      why: 'the notes service refuses without words',
      shell: (url: string) => redirectFor(url),
      service: { exchange: () => new Response('<h1>Bad gateway</h1>', { status: 502 }) },
      message: "Sign-in didn't work. Please try again.",
    },
    {
      why: 'the notes service cannot be reached',
      shell: (url: string) => redirectFor(url),
      service: { config: () => Promise.reject(new TypeError('Failed to fetch')) as never },
      message: 'Failed to fetch',
    },
    {
      why: 'the app configuration is not JSON',
      shell: (url: string) => redirectFor(url),
      service: { config: () => new Response('<html>maintenance</html>', { status: 503 }) },
      message: /JSON|Unexpected/,
    },
  ])('fails when $why, leaving the earlier token', async ({ shell, service, message }) => {
    setToken('old-token');
    fakeServices(service);
    installShell((cmd, args) => shell(String(args['url'])));
    await expect(startSignIn()).rejects.toThrow(message);
    expect(getToken()).toBe('old-token');
  });

  test('an exchange that gives no token signs the device out', async () => {
    setToken('old-token');
    fakeServices({ exchange: () => json(200, {}) });
    installShell((cmd, args) => redirectFor(String(args['url'])));
    await startSignIn();
    expect(getToken()).toBe('');
  });
});

describe('development sign-in', () => {
  test.each([
    { build: true, service: true, dev: true },
    { build: true, service: false, dev: false },
    { build: false, service: true, dev: false },
  ])(
    'build setting $build, service offers it $service: used $dev',
    async ({ build, service, dev }) => {
      settings.devLogin = build;
      const sent = fakeServices({ devLogin: service });
      const shell = installShell((cmd, args) => redirectFor(String(args['url'])));
      await startSignIn();
      expect(getToken()).toBe('new-token');
      expect(shell.calls.length).toBe(dev ? 0 : 1);
      if (dev) {
        expect(exchangeBody(sent)).toEqual({
          as: 'dev',
          device: expect.stringMatching(/^Marlix Notes \(desktop, /),
        });
      }
    },
  );

  test('a refused development sign-in is a failure, not a sign-out', async () => {
    settings.devLogin = true;
    setToken('old-token');
    fakeServices({
      devLogin: true,
      exchange: () => json(403, { error: 'Development sign-in is off.' }),
    });
    installShell();
    await expect(startSignIn()).rejects.toThrow('Development sign-in is off.');
    expect(getToken()).toBe('old-token');
  });
});

describe('web sign-in', () => {
  test.each([
    { create: false, hash: '#/note/n1', to: '/auth/login?return=%2F%23%2Fnote%2Fn1' },
    { create: false, hash: '', to: '/auth/login?return=%2F' },
    { create: true, hash: '#/note/n1', to: '/auth/signup' },
  ])('create $create from "$hash" goes to $to', async ({ create, hash, to }) => {
    const sent = fakeServices();
    location.hash = hash;
    const assign = vi.spyOn(location, 'assign').mockImplementation(() => undefined);
    await startSignIn(create);
    expect(assign).toHaveBeenCalledWith(to);
    expect(sent).toEqual([]);
  });
});

describe('phone sign-in', () => {
  /** Starts an attempt and answers the address the phone's browser was asked to open. */
  async function startOnPhone(): Promise<{ attempt: Promise<void>; address: string }> {
    installPhone('android');
    fakeServices();
    const attempt = startSignIn();
    attempt.catch(() => undefined);
    await vi.waitFor(() => expect(plugins.fakes.Browser.open).toHaveBeenCalled());
    const options = plugins.fakes.Browser.open.mock.calls[0]![0];
    expect(options.presentationStyle).toBe('popover');
    return { attempt, address: options.url };
  }

  test('takes the first app URL of the callback, then closes the browser', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Linux; Android 14)');
    const { attempt, address } = await startOnPhone();
    expect(new URL(address).searchParams.get('redirect_uri')).toBe(PHONE_REDIRECT);
    plugins.fakes.app.emit('appUrlOpen', { url: 'uk.marlix.notes://note/n1' });
    plugins.fakes.app.emit('appUrlOpen', { url: redirectFor(address) });
    plugins.fakes.app.emit('appUrlOpen', { url: redirectFor(address, { code: 'late' }) });
    await attempt;
    expect(getToken()).toBe('new-token');
    expect(plugins.fakes.Browser.close).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(plugins.fakes.app.count('appUrlOpen')).toBe(0));
    expect(localStorage.getItem('marlix-notes-token')).toBe('new-token');
  });

  test('dismissing the browser cancels 1,500 ms later', async () => {
    const { attempt } = await startOnPhone();
    vi.useFakeTimers();
    plugins.fakes.browser.emit('browserFinished');
    await vi.advanceTimersByTimeAsync(1499);
    let settled = false;
    attempt.then(
      () => (settled = true),
      () => (settled = true),
    );
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(attempt).rejects.toThrow('Sign-in was cancelled.');
    expect(plugins.fakes.app.count('appUrlOpen')).toBe(0);
  });

  test('a callback that comes just after the browser closes still signs in', async () => {
    const { attempt, address } = await startOnPhone();
    vi.useFakeTimers();
    plugins.fakes.browser.emit('browserFinished');
    await vi.advanceTimersByTimeAsync(1000);
    plugins.fakes.app.emit('appUrlOpen', { url: redirectFor(address) });
    vi.useRealTimers();
    await attempt;
    expect(getToken()).toBe('new-token');
  });

  test('a browser that cannot open fails the attempt', async () => {
    installPhone('ios');
    fakeServices();
    plugins.fakes.Browser.open.mockRejectedValue(new Error('No browser available'));
    await expect(startSignIn()).rejects.toThrow('No browser available');
    await vi.waitFor(() => expect(plugins.fakes.app.count('appUrlOpen')).toBe(0));
  });
});
