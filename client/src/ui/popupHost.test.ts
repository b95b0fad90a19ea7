import { afterEach, describe, expect, it } from 'vitest';
import { dialog } from './dialog';
import { el } from './el';
import { closeMenu, menu } from './menu';
import { toast } from './toast';

const container = () => document.querySelector('.toasts');

afterEach(() => {
  closeMenu();
  for (const open of document.querySelectorAll('dialog')) open.remove();
  container()?.replaceChildren();
  container()?.remove();
});

describe('toasts and menus raised while a modal dialog is open', () => {
  it('shows a toast inside the topmost dialog, where its action can be clicked', () => {
    const lower = dialog({ title: 'Settings', body: el('p', null, 'body') });
    const upper = dialog({ title: 'Question', body: el('p', null, 'body') });
    let undone = 0;
    const item = toast('Signed out there', { label: 'Undo', run: () => void (undone += 1) });
    expect(container()?.parentElement).toBe(upper.el);
    item.querySelector<HTMLButtonElement>('.toast-act')!.click();
    expect(undone).toBe(1);
    // Back under the lower dialog once the upper one has gone, then on the page itself.
    upper.close();
    toast('Invitation sent');
    expect(container()?.parentElement).toBe(lower.el);
    lower.close();
    expect(container()?.parentElement).toBe(document.body);
  });

  it('keeps the toasts that were showing when their dialog closes', () => {
    const { close } = dialog({ title: 'Settings', body: el('p', null, 'body') });
    toast('Signed out there');
    close();
    expect(container()?.parentElement).toBe(document.body);
    expect(
      [...container()!.querySelectorAll('.toast')].map((t) => t.firstChild?.textContent),
    ).toEqual(['Signed out there']);
  });

  it('moves the toasts already showing above a dialog that opens', () => {
    toast('Note archived');
    const { el: box } = dialog({ title: 'Settings', body: el('p', null, 'body') });
    expect(container()?.parentElement).toBe(box);
  });

  it('opens a menu inside the dialog and closes it with the dialog', () => {
    const anchor = el('button', null, 'More');
    const { el: box, close } = dialog({ title: 'Share', body: anchor });
    const opened = menu(anchor, [{ label: 'Copy', run: () => undefined }]);
    expect(opened.parentElement).toBe(box);
    close();
    expect(opened.isConnected).toBe(false);
    // Nothing is left of it: a new menu opens on the page as usual.
    const again = menu(el('button'), [{ label: 'Copy', run: () => undefined }]);
    expect(again.parentElement).toBe(document.body);
  });

  it('leaves toasts and menus on the page while no dialog is open', () => {
    toast('Note archived');
    expect(container()?.parentElement).toBe(document.body);
    const opened = menu(el('button'), [{ label: 'Copy', run: () => undefined }]);
    expect(opened.parentElement).toBe(document.body);
  });
});
