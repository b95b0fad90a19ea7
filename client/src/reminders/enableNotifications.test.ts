import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, json } from '../account/testing/fakeFetch';
import * as plugins from '../bridge/testing/phonePluginFakes';
import { installPhone, installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { enableNotifications, keyBytes } from './enableNotifications';

vi.mock('@capacitor/local-notifications', async () =>
  (await import('../bridge/testing/pluginMocks')).pluginModule('local-notifications'),
);

const toastTexts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

/** The page's Notification facility with a given permission and answer to the request. */
function stubNotification(permission: NotificationPermission, answer = permission) {
  const requestPermission = vi.fn(async () => answer);
  vi.stubGlobal('Notification', { permission, requestPermission });
  return requestPermission;
}

function stubWorker(registration: unknown) {
  Object.defineProperty(navigator, 'serviceWorker', {
    configurable: true,
    value: {
      getRegistration: async () => registration,
      ready: registration ? Promise.resolve(registration) : new Promise(() => undefined),
    },
  });
}

function pushRegistration(subscribe: () => Promise<unknown>) {
  return {
    pushManager: {
      getSubscription: vi.fn(async () => null),
      subscribe: vi.fn(subscribe),
    },
  };
}

beforeEach(() => {
  localStorage.clear();
  plugins.resetPluginFakes();
});

afterEach(() => {
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
  resetPlatform();
  vi.unstubAllGlobals();
  Reflect.deleteProperty(navigator, 'serviceWorker');
});

describe('enableNotifications', () => {
  it('on the desktop asks nothing and tells where reminders show', async () => {
    const shell = installShell();
    expect(await enableNotifications(true)).toBe(true);
    expect(shell.calls).toEqual([]);
    expect(toastTexts()).toEqual([
      "Marlix Notes shows reminders while it's running (it keeps running in the tray).",
    ]);
  });

  it.each([
    { display: 'granted', result: true, toasts: [] },
    {
      display: 'denied',
      result: false,
      toasts: ["Notifications are off for Marlix Notes in your phone's settings."],
    },
  ])(
    "on a phone answers the plugin's permission ($display)",
    async ({ display, result, toasts }) => {
      installPhone('android');
      plugins.fakes.LocalNotifications.requestPermissions.mockResolvedValue({ display });
      expect(await enableNotifications(true)).toBe(result);
      expect(toastTexts()).toEqual(toasts);
    },
  );

  it('on a browser without notifications answers false', async () => {
    vi.stubGlobal('Notification', undefined);
    expect(await enableNotifications(true)).toBe(false);
    expect(toastTexts()).toEqual(["This browser can't show notifications."]);
  });

  it('asks once when the permission is still open, and stops when it is refused', async () => {
    const request = stubNotification('default', 'denied');
    expect(await enableNotifications(true)).toBe(false);
    expect(request).toHaveBeenCalledTimes(1);
    expect(toastTexts()).toEqual([
      "Notifications are blocked for this site in your browser's settings.",
    ]);
  });

  it('without a worker registration completes with page notifications only', async () => {
    stubNotification('granted');
    stubWorker(undefined);
    const sent = fakeFetch(() => json(200, {}));
    expect(await enableNotifications(false)).toBe(true);
    expect(sent).toEqual([]);
    expect(toastTexts()).toEqual([]);
  });

  it("with a worker subscribes to push with the service's key and sends the subscription", async () => {
    stubNotification('granted');
    const subscription = { toJSON: () => ({ endpoint: 'https://push.example/1', keys: {} }) };
    const registration = pushRegistration(async () => subscription);
    stubWorker(registration);
    const sent = fakeFetch((request) =>
      request.url.endsWith('/api/push/key') ? json(200, { key: 'AQID-_8' }) : json(200, {}),
    );
    expect(await enableNotifications(true)).toBe(true);
    expect(registration.pushManager.subscribe).toHaveBeenCalledWith({
      userVisibleOnly: true,
      applicationServerKey: new Uint8Array([1, 2, 3, 251, 255]),
    });
    expect(
      sent.map((request) => [request.method, new URL(request.url, location.href).pathname]),
    ).toEqual([
      ['GET', '/api/push/key'],
      ['POST', '/api/push/subscribe'],
    ]);
    expect(JSON.parse(String(sent[1]!.body))).toEqual({
      endpoint: 'https://push.example/1',
      keys: {},
    });
    expect(toastTexts()).toEqual(['Reminders will show as notifications on this device.']);
  });

  it('reports a failure on the way and answers false', async () => {
    stubNotification('granted');
    stubWorker(pushRegistration(async () => Promise.reject(new Error('push service unavailable'))));
    fakeFetch(() => json(200, { key: 'AQID' }));
    expect(await enableNotifications(true)).toBe(false);
    expect(toastTexts()).toEqual(["Couldn't turn on notifications: push service unavailable"]);
  });
});

describe('keyBytes', () => {
  it.each([
    ['', []],
    ['AQ', [1]],
    ['AQI', [1, 2]],
    ['-_8', [251, 255]],
  ])('decodes %j', (text, bytes) => {
    expect([...keyBytes(text)]).toEqual(bytes);
  });
});
