/**
 * The module a phone plugin is replaced by in tests; it records that the plugin was loaded.
 * In a test file: `vi.mock('@capacitor/app', async () => (await import('./testing/pluginMocks')).pluginModule('app'))`.
 */
import { fakes } from './phonePluginFakes';
import * as current from './phonePluginFakes';

const EXPORTS = {
  app: ['App'],
  browser: ['Browser'],
  share: ['Share'],
  'local-notifications': ['LocalNotifications'],
  filesystem: ['Filesystem', 'Directory'],
} as const;

export type PluginName = keyof typeof EXPORTS;

export function pluginModule(name: PluginName): Record<string, unknown> {
  fakes.loaded.add(name);
  const module: Record<string, unknown> = {};
  for (const key of EXPORTS[name]) {
    // A getter, so every test sees the fakes made fresh for it.
    Object.defineProperty(module, key, { enumerable: true, get: () => current.fakes[key] });
  }
  return module;
}
