/**
 * Stand-ins for the phone shell's plugins. A test file routes the plugin modules here with
 * `vi.mock`, and `loaded` tells which of them the code under test has imported.
 */
import { vi } from 'vitest';

/** What the plugins pass their listeners: an opened address, or a tapped notification. */
type PluginEvent = { url: string } | { notification: { extra?: unknown } };
type Listener = (event: PluginEvent) => void;

function listenerSet() {
  const listeners = new Map<string, Set<Listener>>();
  return {
    listeners,
    addListener: vi.fn(async (name: string, fn: Listener) => {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name)!.add(fn);
      return { remove: async () => void listeners.get(name)?.delete(fn) };
    }),
    emit(name: string, event: PluginEvent = { url: '' }) {
      for (const fn of [...(listeners.get(name) ?? [])]) fn(event);
    },
    count(name: string): number {
      return listeners.get(name)?.size ?? 0;
    },
  };
}

function makeFakes() {
  const app = listenerSet();
  const browser = listenerSet();
  const notifications = listenerSet();
  return {
    loaded: new Set<string>(),
    App: { addListener: app.addListener },
    app,
    Browser: {
      open: vi.fn(async (_options: { url: string; presentationStyle?: string }) => undefined),
      close: vi.fn(async () => undefined),
      addListener: browser.addListener,
    },
    browser,
    Share: { share: vi.fn(async (_options: Record<string, unknown>) => ({})) },
    LocalNotifications: {
      schedule: vi.fn(async (_options: unknown) => ({ notifications: [] })),
      cancel: vi.fn(async (_options: unknown) => undefined),
      requestPermissions: vi.fn(async () => ({ display: 'granted' })),
      addListener: notifications.addListener,
    },
    notifications,
    Filesystem: {
      writeFile: vi.fn(async (options: { path: string }) => ({
        uri: `file:///cache/${options.path}`,
      })),
    },
    Directory: { Cache: 'CACHE' },
  };
}

export let fakes = makeFakes();

/** Fresh fakes for the next test; what was loaded stays loaded, as modules do. */
export function resetPluginFakes(): void {
  const loaded = fakes.loaded;
  fakes = makeFakes();
  fakes.loaded = loaded;
}
