import type { ShellEvent } from './shellInterfaces';
import { internalShell, publicShell } from './shellInterfaces';

/** A refusal from the desktop shell; `message` is the shell's own text. */
export class ShellError extends Error {
  override name = 'ShellError';
}

function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new ShellError(typeof reason === 'string' ? reason : String(reason));
}

/**
 * Calls a desktop shell command and answers its JSON result. The shell rejects with a bare
 * text; that becomes a `ShellError` so callers can show `message` as for any other failure.
 * "app_ready" goes through the public interface only: a page that has just the internal one
 * is not the client the shell waits for, so nothing is sent.
 */
export async function invokeShell(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<unknown> {
  const shell = publicShell();
  const call = cmd === 'app_ready' ? shell?.invoke : (shell ?? internalShell())?.invoke;
  if (!call) {
    if (cmd === 'app_ready') return undefined;
    throw new ShellError(`The desktop shell isn't here to run "${cmd}".`);
  }
  try {
    return await call(cmd, args);
  } catch (reason) {
    throw asError(reason);
  }
}

/**
 * Passes a shell event's payload to the handler for the page's life. Only the desktop's
 * public interface has events; elsewhere this does nothing.
 */
export async function listenShell(
  name: string,
  handler: (payload: unknown) => void,
): Promise<void> {
  const shell = publicShell();
  if (!shell) return;
  try {
    await shell.event.listen(name, (event: ShellEvent) => handler(event?.payload));
  } catch (reason) {
    throw asError(reason);
  }
}
