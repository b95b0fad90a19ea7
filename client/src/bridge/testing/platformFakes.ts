/**
 * Stand-ins for the three platforms' page globals, for tests: the desktop shell's two page
 * interfaces and the phone shell's native bridge.
 */
import { vi } from 'vitest';

export interface ShellCall {
  via: 'public' | 'internal';
  cmd: string;
  args: unknown;
}

/** Answers a command: a value, or a thrown text that becomes the shell's refusal. */
export type CommandAnswer = (cmd: string, args: Record<string, unknown>) => unknown;

export interface FakeShell {
  calls: ShellCall[];
  /** Event names subscribed through the public interface. */
  listened: string[];
  /** Sends an event to the page the way the shell delivers it. */
  deliver(name: string, payload: unknown): void;
}

const page = globalThis as Record<string, unknown>;
const GLOBALS = ['__MARLIX_SHELL__', '__MARLIX_SHELL_INTERNALS__', 'Capacitor'];

export function resetPlatform(): void {
  for (const name of GLOBALS) delete page[name];
}

/** Installs the desktop shell's interfaces; `forms` picks which of the two the page gets. */
export function installShell(
  answer: CommandAnswer = () => null,
  forms: { public?: boolean; internal?: boolean } = { public: true, internal: true },
): FakeShell {
  const shell: FakeShell = { calls: [], listened: [], deliver: () => undefined };
  const handlers = new Map<string, ((event: unknown) => void)[]>();
  const invoker = (via: ShellCall['via']) =>
    vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      shell.calls.push({ via, cmd, args });
      try {
        return await answer(cmd, args);
      } catch (error) {
        // The shell's refusals are bare texts, not Error objects.
        throw error instanceof Error ? error.message : error;
      }
    });
  shell.deliver = (name, payload) => {
    let id = 0;
    for (const handler of handlers.get(name) ?? []) handler({ event: name, id: ++id, payload });
  };
  if (forms.public) {
    page['__MARLIX_SHELL__'] = {
      invoke: invoker('public'),
      event: {
        listen: async (name: string, handler: (event: unknown) => void) => {
          shell.listened.push(name);
          handlers.set(name, [...(handlers.get(name) ?? []), handler]);
          return () => undefined;
        },
        emit: async () => undefined,
      },
    };
  }
  if (forms.internal) page['__MARLIX_SHELL_INTERNALS__'] = { invoke: invoker('internal') };
  return shell;
}

/** Installs the phone shell's native bridge; `platform` undefined means it names none. */
export function installPhone(platform?: string, native = true): void {
  page['Capacitor'] = {
    isNativePlatform: () => native,
    ...(platform === undefined ? {} : { getPlatform: () => platform }),
  };
}
