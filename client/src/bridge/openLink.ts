import { browserPlugin } from './phonePlugins';
import { byPlatform } from './roads';
import { invokeShell } from './shellCommands';

/** Opens an address outside the app: the system's opener, the phone's browser or a new tab. */
export const openLink: (url: string) => Promise<void> = byPlatform<[url: string], void>({
  async desktop(url) {
    await invokeShell('open_external', { url }).catch(() => undefined);
  },
  async phone(url) {
    await (await browserPlugin()).open({ url });
  },
  async web(url) {
    window.open(url, '_blank', 'noopener');
  },
});
