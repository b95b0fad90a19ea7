import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakes } from './testing/phonePluginFakes';
import { resetPlatform } from './testing/platformFakes';
import { invokeShell, listenShell } from './shellCommands';
import { notifyUser } from './notifyUser';
import { openLink } from './openLink';
import { saveBlob } from './saveBlob';

vi.mock('@capacitor/app', async () => (await import('./testing/pluginMocks')).pluginModule('app'));
vi.mock('@capacitor/browser', async () =>
  (await import('./testing/pluginMocks')).pluginModule('browser'),
);
vi.mock('@capacitor/share', async () =>
  (await import('./testing/pluginMocks')).pluginModule('share'),
);
vi.mock('@capacitor/local-notifications', async () =>
  (await import('./testing/pluginMocks')).pluginModule('local-notifications'),
);
vi.mock('@capacitor/filesystem', async () =>
  (await import('./testing/pluginMocks')).pluginModule('filesystem'),
);

/** A page notification facility that records what it was asked to show. */
function installNotifications(permission: NotificationPermission) {
  const shown: { title: string; options: NotificationOptions }[] = [];
  class FakeNotification {
    static permission = permission;
    constructor(title: string, options: NotificationOptions) {
      shown.push({ title, options });
    }
  }
  vi.stubGlobal('Notification', FakeNotification);
  return shown;
}

function installServiceWorker(getRegistration: () => Promise<unknown>) {
  Object.defineProperty(navigator, 'serviceWorker', {
    configurable: true,
    value: { getRegistration },
  });
}

beforeEach(resetPlatform);
afterEach(() => {
  expect([...fakes.loaded]).toEqual([]);
  vi.unstubAllGlobals();
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, 'serviceWorker');
});

describe('web notifications', () => {
  test.each(['default', 'denied'] as const)(
    'with permission "%s" nothing is shown or asked for',
    async (permission) => {
      const shown = installNotifications(permission);
      const getRegistration = vi.fn(async () => undefined);
      installServiceWorker(getRegistration);
      await notifyUser('t', 'b', 'tag', 'n');
      expect(shown).toEqual([]);
      expect(getRegistration).not.toHaveBeenCalled();
    },
  );

  test('go through the service worker when it is registered', async () => {
    const shown = installNotifications('granted');
    const showNotification = vi.fn(async () => undefined);
    installServiceWorker(async () => ({ showNotification }));
    await notifyUser('Call Ann', 'at 10:00', 'reminder:n1', 'n1');
    expect(showNotification).toHaveBeenCalledWith('Call Ann', {
      body: 'at 10:00',
      tag: 'reminder:n1',
      icon: '/img/icon-192.png',
      data: { note: 'n1' },
    });
    expect(shown).toEqual([]);
  });

  test.each([
    ['no registration', async () => undefined],
    ['a failed look-up', async () => Promise.reject(new Error('SecurityError'))],
  ])('fall back to a page notification after %s', async (_case, getRegistration) => {
    const shown = installNotifications('granted');
    installServiceWorker(getRegistration);
    await notifyUser('Call Ann', 'at 10:00', 'reminder:n1', 'n1');
    expect(shown).toEqual([
      { title: 'Call Ann', options: { body: 'at 10:00', tag: 'reminder:n1' } },
    ]);
  });

  test('a failure to show passes to the caller', async () => {
    installNotifications('granted');
    installServiceWorker(async () => ({
      showNotification: async () => Promise.reject(new TypeError('No active worker')),
    }));
    await expect(notifyUser('t', 'b', 'tag', 'n')).rejects.toThrow('No active worker');
  });
});

describe('other operations on the web', () => {
  test('openLink opens a new browsing context without an opener', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openLink('https://example.test/a');
    expect(open).toHaveBeenCalledWith('https://example.test/a', '_blank', 'noopener');
  });

  test('saveBlob downloads through a link and revokes its address a minute later', async () => {
    vi.useFakeTimers();
    const create = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:fake-1');
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const clicked: { href: string; download: string; inPage: boolean }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push({ href: this.href, download: this.download, inPage: this.isConnected });
    });
    const contents = new Blob(['hello']);
    await saveBlob('hello.txt', contents);
    expect(create).toHaveBeenCalledWith(contents);
    expect(clicked).toEqual([{ href: 'blob:fake-1', download: 'hello.txt', inPage: true }]);
    expect(document.querySelector('a[download]')).toBeNull();
    vi.advanceTimersByTime(59_999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:fake-1');
    click.mockRestore();
  });

  test('shell commands and events are not there', async () => {
    await expect(invokeShell('notify', { title: 't', body: 'b' })).rejects.toThrow(
      'The desktop shell isn\'t here to run "notify".',
    );
    await expect(invokeShell('app_ready')).resolves.toBeUndefined();
    await expect(listenShell('quick-note', () => undefined)).resolves.toBeUndefined();
  });
});
