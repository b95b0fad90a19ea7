import { afterEach, describe, expect, it, vi } from 'vitest';
import { clear, el } from './el';
import { iconBtn } from './iconBtn';

afterEach(() => document.body.replaceChildren());

describe('el options', () => {
  it.each<[string, () => HTMLElement, (element: HTMLElement) => void]>([
    [
      'null, undefined and false set nothing',
      () => el('button', { title: null, id: undefined, hidden: false, disabled: false }),
      (button) => {
        expect(button.getAttributeNames()).toEqual([]);
        expect((button as HTMLButtonElement).disabled).toBe(false);
      },
    ],
    [
      'true sets an empty attribute',
      () => el('div', { hidden: true, 'data-open': true }),
      (div) => {
        expect(div.getAttribute('hidden')).toBe('');
        expect(div.getAttribute('data-open')).toBe('');
      },
    ],
    [
      '"class" is the class name',
      () => el('div', { class: 'card pinned' }),
      (div) => expect([...div.classList]).toEqual(['card', 'pinned']),
    ],
    [
      'checked is a property, never an attribute, even when true',
      () => el('input', { type: 'checkbox', checked: true }),
      (input) => {
        expect((input as HTMLInputElement).checked).toBe(true);
        expect(input.hasAttribute('checked')).toBe(false);
      },
    ],
    [
      'value is a property (a text area has no value attribute to fall back on)',
      () => el('textarea', { value: 'draft' }),
      (area) => expect((area as HTMLTextAreaElement).value).toBe('draft'),
    ],
    [
      'a non-text value of a known property is set as the property',
      () => el('p', { tabIndex: -1, textContent: 42 }),
      (p) => {
        expect(p.tabIndex).toBe(-1);
        expect(p.textContent).toBe('42');
        expect(p.hasAttribute('textContent')).toBe(false);
      },
    ],
    [
      'a text value, a key with "-" or an unknown key becomes an attribute with the text form',
      () => el('div', { title: 'Pinned', 'aria-level': 2, 'data-count': 0, colour: 3 }),
      (div) => {
        expect(div.getAttribute('title')).toBe('Pinned');
        expect(div.getAttribute('aria-level')).toBe('2');
        expect(div.getAttribute('data-count')).toBe('0');
        expect(div.getAttribute('colour')).toBe('3');
      },
    ],
    [
      'a key beginning "on" without a function is an ordinary attribute',
      () => el('div', { onion: 'layer' }),
      (div) => expect(div.getAttribute('onion')).toBe('layer'),
    ],
  ])('%s', (_case, make, check) => {
    check(make());
  });

  it('applies the options in the order written', () => {
    const div = el('div', { 'data-b': 1, title: 'x', 'data-a': 2, class: 'c' });
    expect(div.getAttributeNames()).toEqual(['data-b', 'title', 'data-a', 'class']);
  });

  it('turns "on…" functions into listeners for the lower-cased event name', () => {
    const calls: string[] = [];
    const input = el('input', {
      onclick: () => calls.push('click'),
      onKeyDown: (event: KeyboardEvent) => calls.push(`keydown ${event.key}`),
    });
    input.click();
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    expect(calls).toEqual(['click', 'keydown a']);
    expect(input.hasAttribute('onclick')).toBe(false);
  });
});

describe('el children', () => {
  it('flattens nested lists, skips absent values and false, and keeps 0 as text', () => {
    const span = el('span', null, 'b');
    const div = el('div', null, 'a', [[[span, null], undefined], false], 0, ['c', [7]]);
    expect([...div.childNodes].map((node) => node.textContent)).toEqual(['a', 'b', '0', 'c', '7']);
    expect(div.childNodes[1]).toBe(span);
  });

  it('names a child that is neither node, text nor number', () => {
    expect(() => el('div', null, true as unknown as string)).toThrow(
      new TypeError('Not a node, text or number: true'),
    );
  });
});

describe('clear', () => {
  it('replaces every child and returns the element', () => {
    const list = el('ul', null, el('li', null, 'old'), 'text');
    const kept = el('li', null, 'kept');
    expect(clear(list, [kept, null], 'new')).toBe(list);
    expect([...list.childNodes].map((node) => node.textContent)).toEqual(['kept', 'new']);
    expect(clear(list).childNodes.length).toBe(0);
  });
});

describe('iconBtn', () => {
  it('is a labelled button of type "button" holding a 20 px icon that runs its action', () => {
    const run = vi.fn();
    const button = iconBtn('bin', 'Delete', run);
    expect(button.type).toBe('button');
    expect(button.className).toBe('ibtn');
    expect(button.title).toBe('Delete');
    expect(button.getAttribute('aria-label')).toBe('Delete');
    expect(button.querySelector('svg')?.getAttribute('width')).toBe('20');
    button.click();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('adds extra classes after "ibtn" and applies the other extra options', () => {
    const button = iconBtn('pin', 'Pin', () => {}, {
      class: 'sm on',
      'aria-pressed': 'true',
      disabled: true,
    });
    expect(button.className).toBe('ibtn sm on');
    expect(button.getAttribute('aria-pressed')).toBe('true');
    expect(button.disabled).toBe(true);
  });
});
