import { afterEach, describe, expect, test, vi } from 'vitest';
import { fakes } from './testing/phonePluginFakes';
import { installShell, resetPlatform } from './testing/platformFakes';
import { invokeShell, listenShell, ShellError } from './shellCommands';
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

afterEach(() => {
  // The desktop never loads the phone's plugins, whatever it does.
  expect([...fakes.loaded]).toEqual([]);
  resetPlatform();
});

describe('shell commands', () => {
  test('go through the public interface when the page has both', async () => {
    const shell = installShell((cmd) => (cmd === 'app_info' ? { version: '1.0.0' } : null));
    await expect(invokeShell('app_info')).resolves.toEqual({ version: '1.0.0' });
    await invokeShell('app_ready');
    expect(shell.calls).toEqual([
      { via: 'public', cmd: 'app_info', args: {} },
      { via: 'public', cmd: 'app_ready', args: {} },
    ]);
  });

  test('with only the internal interface: commands work, no events, no "app_ready"', async () => {
    const shell = installShell(() => 'ok', { internal: true });
    await expect(invokeShell('notify', { title: 't', body: 'b' })).resolves.toBe('ok');
    await expect(invokeShell('app_ready')).resolves.toBeUndefined();
    const handler = vi.fn();
    await listenShell('quick-note', handler);
    shell.deliver('quick-note', null);
    expect(handler).not.toHaveBeenCalled();
    expect(shell.calls).toEqual([
      { via: 'internal', cmd: 'notify', args: { title: 't', body: 'b' } },
    ]);
  });

  test("a refusal's text becomes the error's message", async () => {
    installShell(() => {
      throw 'Sign-in was cancelled.';
    });
    const failure = await invokeShell('sign_in', { url: 'https://id.example.test/' }).catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(ShellError);
    expect((failure as Error).message).toBe('Sign-in was cancelled.');
  });

  test('events hand their payload to the handler', async () => {
    const shell = installShell();
    const notes: unknown[] = [];
    const lists: unknown[] = [];
    await listenShell('quick-note', (payload) => notes.push(payload));
    await listenShell('quick-list', (payload) => lists.push(payload));
    shell.deliver('quick-note', null);
    shell.deliver('quick-list', { from: 'tray' });
    expect(shell.listened).toEqual(['quick-note', 'quick-list']);
    expect(notes).toEqual([null]);
    expect(lists).toEqual([{ from: 'tray' }]);
  });
});

describe('operations on the desktop', () => {
  test('notifyUser sends only title and body, and ignores a refusal', async () => {
    const shell = installShell(() => {
      throw 'no notification service';
    });
    await expect(notifyUser('Call Ann', 'at 10:00', 'reminder:n1', 'n1')).resolves.toBeUndefined();
    expect(shell.calls).toEqual([
      { via: 'public', cmd: 'notify', args: { title: 'Call Ann', body: 'at 10:00' } },
    ]);
  });

  test('openLink asks the system opener and ignores a refusal', async () => {
    const shell = installShell(() => {
      throw 'Command open_external not allowed by ACL';
    });
    await expect(openLink('https://example.test/a')).resolves.toBeUndefined();
    expect(shell.calls).toEqual([
      { via: 'public', cmd: 'open_external', args: { url: 'https://example.test/a' } },
    ]);
  });

  test.each([
    { contents: [104, 105, 0, 255], name: 'Recipes.zip' },
    { contents: [], name: 'empty.txt' },
  ])('saveBlob sends $name as one array of bytes', async ({ contents, name }) => {
    const shell = installShell();
    await saveBlob(name, new Blob([new Uint8Array(contents)]));
    expect(shell.calls).toEqual([
      { via: 'public', cmd: 'save_file', args: { name, bytes: new Uint8Array(contents) } },
    ]);
    // The bridge carries a byte array as bytes; an array of numbers would cost many times more.
    const { bytes } = shell.calls[0]!.args as { bytes: unknown };
    expect(bytes).toBeInstanceOf(Uint8Array);
  });

  test("saveBlob fails with the shell's write error", async () => {
    installShell(() => {
      throw 'Permission denied (os error 13)';
    });
    await expect(saveBlob('a.zip', new Blob(['x']))).rejects.toThrow(
      'Permission denied (os error 13)',
    );
  });
});
