import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as plugins from './testing/phonePluginFakes';
import { installPhone, resetPlatform } from './testing/platformFakes';
import { notificationId } from './notificationId';
import { notifyUser } from './notifyUser';
import { openLink } from './openLink';
import { cacheFileName, saveBlob } from './saveBlob';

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

beforeEach(() => {
  plugins.resetPluginFakes();
  installPhone('ios');
});
afterEach(resetPlatform);

describe('operations on the phone', () => {
  test('notifyUser schedules one local notification at once', async () => {
    await notifyUser('Call Ann', 'at 10:00', 'reminder:n1', 'n1');
    expect(plugins.fakes.LocalNotifications.schedule).toHaveBeenCalledWith({
      notifications: [
        {
          id: notificationId('reminder:n1'),
          title: 'Call Ann',
          body: 'at 10:00',
          extra: { note: 'n1' },
        },
      ],
    });
  });

  test('notifyUser ignores a plugin failure', async () => {
    plugins.fakes.LocalNotifications.schedule.mockRejectedValue(new Error('not allowed'));
    await expect(notifyUser('t', 'b', 'tag', 'n')).resolves.toBeUndefined();
  });

  test('openLink opens the browser and passes its failure on', async () => {
    await openLink('https://example.test/x');
    expect(plugins.fakes.Browser.open).toHaveBeenCalledWith({ url: 'https://example.test/x' });
    plugins.fakes.Browser.open.mockRejectedValue(new Error('no browser'));
    await expect(openLink('https://example.test/y')).rejects.toThrow('no browser');
  });

  test('saveBlob writes base64 to the cache folder and offers the file to share', async () => {
    await saveBlob(
      'Notes.zip',
      new Blob([new Uint8Array([0, 1, 2, 250])], { type: 'application/zip' }),
    );
    expect(plugins.fakes.Filesystem.writeFile).toHaveBeenCalledWith({
      path: 'Notes.zip',
      data: 'AAEC+g==',
      directory: 'CACHE',
    });
    expect(plugins.fakes.Share.share).toHaveBeenCalledWith({
      title: 'Notes.zip',
      url: 'file:///cache/Notes.zip',
    });
  });

  test('saveBlob ignores a dismissed share sheet but not a failed write', async () => {
    plugins.fakes.Share.share.mockRejectedValue(new Error('Share canceled'));
    await expect(saveBlob('a.txt', new Blob(['a']))).resolves.toBeUndefined();
    plugins.fakes.Filesystem.writeFile.mockRejectedValue(new Error('No space left'));
    await expect(saveBlob('a.txt', new Blob(['a']))).rejects.toThrow('No space left');
    expect(plugins.fakes.Share.share).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['notifyUser', ['local-notifications']],
    ['openLink', ['browser']],
    ['saveBlob', ['filesystem', 'share']],
  ] as const)(
    '%s loads its plugins when it first runs, and only those: %j',
    async (name, expected) => {
      // A page of its own, where no operation has run yet and every plugin load is seen.
      vi.resetModules();
      const loaded: string[] = [];
      for (const plugin of [
        'app',
        'browser',
        'share',
        'local-notifications',
        'filesystem',
      ] as const) {
        vi.doMock(`@capacitor/${plugin}`, async () => {
          loaded.push(plugin);
          return (await import('./testing/pluginMocks')).pluginModule(plugin);
        });
      }
      const operations = {
        notifyUser: async () => (await import('./notifyUser')).notifyUser('t', 'b', 'tag', 'n'),
        openLink: async () => (await import('./openLink')).openLink('https://example.test/'),
        saveBlob: async () => (await import('./saveBlob')).saveBlob('a.txt', new Blob(['a'])),
      };
      await import(`./${name}.ts`);
      expect(loaded).toEqual([]);
      await operations[name]();
      expect(loaded.sort()).toEqual([...expected]);
    },
  );
});

describe('a saved file stays in the cache folder', () => {
  test.each([
    ['Recipes.zip', 'Recipes.zip'],
    ['../../shared_prefs/x.xml', '....shared_prefsx.xml'],
    ['a\\b:c*?"<>|.zip', 'abc.zip'],
    ['..', 'download'],
    ['/', 'download'],
    ['tab\there', 'tabhere'],
  ])('%j is written as %j', (name, written) => {
    expect(cacheFileName(name)).toBe(written);
  });
});
