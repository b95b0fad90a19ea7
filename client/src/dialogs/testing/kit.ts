/** The kit the dialogs build with, for tests: the real UI kit and a recorded sync run. */
import { vi } from 'vitest';
import { uiKit } from '../../ui/kit';
import type { DialogKit } from '../kit';

export function testKit(): DialogKit & { runSync: ReturnType<typeof vi.fn<() => Promise<void>>> } {
  return { ui: uiKit, runSync: vi.fn(async () => undefined) };
}

export const toastTexts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

/** Empties the page: dialogs, toasts and menus of the test before. */
export function clearPage(): void {
  for (const node of document.querySelectorAll('dialog, .toast, .menu')) node.remove();
}

/** The open dialog's element (the topmost). */
export function openDialog(): HTMLDialogElement {
  const all = document.querySelectorAll('dialog');
  const last = all[all.length - 1];
  if (!last) throw new Error('no dialog is open');
  return last;
}
