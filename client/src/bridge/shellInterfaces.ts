/** A shell command call: the command's JSON result, or a rejection with the shell's error text. */
export type ShellInvoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

/** What the shell hands an event handler. */
export interface ShellEvent {
  event: string;
  id: number;
  payload: unknown;
}

/** The public page interface: commands and events. */
export interface PublicShellBridge {
  invoke: ShellInvoke;
  event: {
    listen(name: string, handler: (event: ShellEvent) => void): Promise<() => void>;
    emit(name: string, payload?: unknown): Promise<void>;
  };
}

/** The internal page interface: commands only. */
export interface InternalShellBridge {
  invoke: ShellInvoke;
}

/** The phone shell's native bridge, as it places itself on the page before any script runs. */
export interface PhoneBridge {
  isNativePlatform?: () => boolean;
  getPlatform?: () => string;
}

interface BridgeWindow {
  __MARLIX_SHELL__?: PublicShellBridge | null;
  __MARLIX_SHELL_INTERNALS__?: InternalShellBridge | null;
  Capacitor?: PhoneBridge | null;
}

// Read from globalThis so the same code works in a page, a worker-less test and under Node.
const page = globalThis as unknown as BridgeWindow;

export function publicShell(): PublicShellBridge | null {
  return page.__MARLIX_SHELL__ ?? null;
}

export function internalShell(): InternalShellBridge | null {
  return page.__MARLIX_SHELL_INTERNALS__ ?? null;
}

export function phoneBridge(): PhoneBridge | null {
  return page.Capacitor ?? null;
}
