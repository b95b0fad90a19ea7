import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmBox, promptBox } from './boxes';
import { dialog, type DialogHandle } from './dialog';
import { el } from './el';

function escape(target: EventTarget): void {
  target.dispatchEvent(
    new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }),
  );
}

/** A pointer press and release, the press on `from`, the click delivered to `clicked`. */
function pressAndClick(from: Element, clicked: Element): void {
  from.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
  clicked.dispatchEvent(new MouseEvent('click', { bubbles: true }));
}

const openDialog = () => document.querySelector('dialog');
const button = (text: string) =>
  [...document.querySelectorAll('dialog button')].find((b) => b.textContent === text) as
    HTMLButtonElement | undefined;

afterEach(() => document.body.replaceChildren());

describe('dialog', () => {
  it('is a modal with head, body and action row, appended to the body', () => {
    const body = el('p', null, 'Body');
    const ok = el('button', { class: 'btn' }, 'Done');
    const { el: box } = dialog({ title: 'Share', body, actions: [ok], wide: true, cls: 'share x' });
    expect(box.parentElement).toBe(document.body);
    expect(box.open).toBe(true);
    expect(box.className).toBe('dlg wide share x');
    expect(box.querySelector('.dlg-head h2')?.textContent).toBe('Share');
    expect(box.querySelector('.dlg-head .ibtn')?.getAttribute('aria-label')).toBe('Close');
    expect(box.querySelector('.dlg-body')?.firstChild).toBe(body);
    expect(box.querySelector('.dlg-actions')?.firstChild).toBe(ok);
  });

  it('has no head without a title and no action row without actions', () => {
    const { el: box } = dialog({ body: [el('p', null, 'a'), el('p', null, 'b')], actions: [] });
    expect(box.className).toBe('dlg');
    expect(box.querySelector('.dlg-head')).toBeNull();
    expect(box.querySelector('.dlg-actions')).toBeNull();
    expect(box.querySelectorAll('.dlg-body p')).toHaveLength(2);
  });

  it.each<[string, (handle: DialogHandle) => void]>([
    ['the close operation', (handle) => handle.close()],
    [
      'the close button',
      (handle) => handle.el.querySelector<HTMLElement>('.dlg-head .ibtn')!.click(),
    ],
    ['Escape inside it', (handle) => escape(handle.el.querySelector('input')!)],
    ['a click on the backdrop', (handle) => pressAndClick(handle.el, handle.el)],
    ['the platform closing it', (handle) => handle.el.close()],
  ])('closes through %s, leaves the page and reports once', (_case, act) => {
    const onClose = vi.fn();
    const handle = dialog({ title: 'Rename', body: el('input'), onClose });
    act(handle);
    expect(handle.el.isConnected).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(1);
    handle.close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, (box: HTMLDialogElement) => void]>([
    [
      'a click inside its box',
      (box) => pressAndClick(box.querySelector('p')!, box.querySelector('p')!),
    ],
    [
      'a press inside released over the backdrop (selecting text)',
      (box) => pressAndClick(box.querySelector('input')!, box),
    ],
    [
      'an Escape a control inside has already used',
      (box) => {
        const input = box.querySelector('input')!;
        input.addEventListener('keydown', (event) => event.preventDefault());
        escape(input);
      },
    ],
  ])('stays open after %s', (_case, act) => {
    const onClose = vi.fn();
    const { el: box } = dialog({ body: [el('p', null, 'Text'), el('input')], onClose });
    act(box);
    expect(box.isConnected).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('puts focus on its first control, the head close button when it has a title', () => {
    dialog({ title: 'Share', body: el('input') });
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Close');
  });
});

describe('confirmBox', () => {
  it('asks with a paragraph, "Cancel" and the given danger button, focused on "Cancel"', async () => {
    const answer = confirmBox('Delete this note forever?', 'Delete', true);
    const box = openDialog()!;
    expect(box.querySelector('.dlg-head')).toBeNull();
    expect(box.querySelector('.dlg-body p')?.textContent).toBe('Delete this note forever?');
    expect(button('Cancel')?.className).toBe('btn ghost');
    expect(button('Delete')?.className).toBe('btn danger');
    expect(document.activeElement).toBe(button('Cancel'));
    button('Cancel')!.click();
    await expect(answer).resolves.toBe(false);
  });

  it.each<[string, () => void, boolean]>([
    ['the confirming button', () => button('OK')!.click(), true],
    ['"Cancel"', () => button('Cancel')!.click(), false],
    ['Escape', () => escape(document.activeElement!), false],
    ['a backdrop click', () => pressAndClick(openDialog()!, openDialog()!), false],
  ])('answers after %s', async (_case, act, expected) => {
    const answer = confirmBox('Sign out?');
    expect(button('OK')?.className).toBe('btn');
    act();
    await expect(answer).resolves.toBe(expected);
    expect(openDialog()).toBeNull();
  });
});

describe('promptBox', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const input = () => document.querySelector<HTMLInputElement>('dialog input')!;

  it('asks with a titled form holding one labelled input, focused and selected after 30 ms', () => {
    void promptBox('Rename notebook', 'Work', 'Rename', 'Notebook name');
    const box = openDialog()!;
    expect(box.querySelector('h2')?.textContent).toBe('Rename notebook');
    const field = box.querySelector('.dlg-body form input') as HTMLInputElement;
    expect(field.className).toBe('input');
    expect(field.value).toBe('Work');
    expect(field.placeholder).toBe('Notebook name');
    expect(field.getAttribute('aria-label')).toBe('Rename notebook');
    expect(button('Cancel')?.className).toBe('btn ghost');
    expect(button('Rename')?.className).toBe('btn');
    vi.advanceTimersByTime(29);
    expect(document.activeElement).not.toBe(field);
    vi.advanceTimersByTime(1);
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 4]);
  });

  it.each<[string, string, () => void, string | null]>([
    [
      'Enter (submitting the form)',
      '  Trip to Rome \t',
      () => input().form!.requestSubmit(),
      'Trip to Rome',
    ],
    ['the confirming button', ' Ideas ', () => button('Save')!.click(), 'Ideas'],
    ['an input of only spaces', '   ', () => button('Save')!.click(), ''],
    ['"Cancel"', 'Ideas', () => button('Cancel')!.click(), null],
    ['Escape', 'Ideas', () => escape(input()), null],
    [
      'the close button',
      'Ideas',
      () => openDialog()!.querySelector<HTMLElement>('.dlg-head .ibtn')!.click(),
      null,
    ],
  ])('completes after %s', async (_case, typed, act, expected) => {
    const answer = promptBox('New notebook');
    input().value = typed;
    act();
    await expect(answer).resolves.toBe(expected);
    expect(openDialog()).toBeNull();
  });
});
