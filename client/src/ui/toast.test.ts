import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from './toast';

const shown = () => [...document.querySelectorAll('.toasts > .toast')];

describe('toast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.runAllTimers();
    vi.useRealTimers();
  });

  it('stacks toasts, oldest first, in one polite status container at the end of the body', () => {
    const first = toast('Note archived');
    const second = toast('Note deleted');
    const containers = document.querySelectorAll('.toasts');
    expect(containers).toHaveLength(1);
    const container = containers[0]!;
    expect(container.parentElement).toBe(document.body);
    expect(container.getAttribute('role')).toBe('status');
    expect(container.getAttribute('aria-live')).toBe('polite');
    expect(shown()).toEqual([first, second]);
  });

  it('holds the text, the action button and a close button', () => {
    const item = toast('Note archived', { label: 'Undo', run: () => {} });
    expect(item.className).toBe('toast');
    expect(item.firstChild?.textContent).toBe('Note archived');
    const [action, close] = [...item.querySelectorAll('button')];
    expect(action!.className).toBe('toast-act');
    expect(action!.textContent).toBe('Undo');
    expect(close!.className).toBe('ibtn sm');
    expect(close!.getAttribute('aria-label')).toBe('Close');
    expect(close!.querySelector('svg')?.getAttribute('width')).toBe('16');
    expect(toast('Saved').querySelectorAll('button')).toHaveLength(1);
  });

  it.each([
    ['the default lifetime', undefined, 5000],
    ['a reminder lifetime', 15_000, 15_000],
  ])('goes when %s has passed', (_case, lifetime, ms) => {
    const item = toast('Reminder', null, lifetime);
    vi.advanceTimersByTime(ms - 1);
    expect(item.isConnected).toBe(true);
    vi.advanceTimersByTime(1);
    expect(item.isConnected).toBe(false);
  });

  it('runs its action once and goes', () => {
    const run = vi.fn();
    const item = toast('Note archived', { label: 'Undo', run });
    item.querySelector<HTMLButtonElement>('.toast-act')!.click();
    expect(run).toHaveBeenCalledTimes(1);
    expect(item.isConnected).toBe(false);
    vi.advanceTimersByTime(5000);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('goes at its close button, and its timer then leaves the others alone', () => {
    const closed = toast('One');
    const other = toast('Two', null, 10_000);
    closed.querySelector<HTMLButtonElement>('.ibtn')!.click();
    expect(shown()).toEqual([other]);
    vi.advanceTimersByTime(5000);
    expect(shown()).toEqual([other]);
  });

  it('puts its container back when a view emptied the body', () => {
    toast('One');
    document.body.replaceChildren();
    const item = toast('Two');
    expect(item.isConnected).toBe(true);
    expect(document.querySelectorAll('.toasts')).toHaveLength(1);
  });
});
