import { internalShell, phoneBridge, publicShell } from './shellInterfaces';

/** Inside the desktop shell: either of its page interfaces is there. */
export function isDesktop(): boolean {
  return publicShell() !== null || internalShell() !== null;
}

/** Inside the phone shell. Its native bridge is read off the page, so this never loads it. */
export function isPhone(): boolean {
  if (isDesktop()) return false;
  const bridge = phoneBridge();
  try {
    return typeof bridge?.isNativePlatform === 'function' && bridge.isNativePlatform() === true;
  } catch {
    return false;
  }
}

/** Desktop or phone: a bearer token, a configurable server and no service worker. */
export function isApp(): boolean {
  return isDesktop() || isPhone();
}

/** "desktop", the phone bridge's own platform text ("phone" when it has none), or "web". */
export function platformName(): string {
  if (isDesktop()) return 'desktop';
  if (!isPhone()) return 'web';
  let name: unknown;
  try {
    name = phoneBridge()?.getPlatform?.();
  } catch {
    name = undefined;
  }
  return typeof name === 'string' && name !== '' ? name : 'phone';
}
