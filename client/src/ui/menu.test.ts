import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { el } from './el';
import { closeMenu, menu, type MenuEntry } from './menu';
import { menuPosition } from './menuPosition';

describe('menuPosition', () => {
  const menuSize = { width: 240, height: 200 };
  const desktop = { width: 1024, height: 768 };
  it.each<[string, { width: number; height: number }, [number, number, number], [number, number]]>([
    // [case, viewport, anchor [left, top, bottom], expected [left, top]]
    ['room below and to the right: under the anchor, 4 px down', desktop, [100, 50, 90], [100, 94]],
    ['near the right edge: shifted left to keep 8 px', desktop, [900, 50, 90], [776, 94]],
    ['near the left edge: kept 8 px from it', desktop, [2, 50, 90], [8, 94]],
    ['near the bottom: above the anchor', desktop, [100, 700, 740], [100, 496]],
    ['exactly fitting below: stays below', desktop, [100, 516, 556], [100, 560]],
    ['one pixel too low: goes above', desktop, [100, 517, 557], [100, 313]],
    [
      'no room above either: 8 px from the top',
      { width: 1024, height: 400 },
      [100, 150, 190],
      [100, 8],
    ],
    [
      'a viewport narrower than the menu: 8 px from the left',
      { width: 200, height: 768 },
      [150, 50, 90],
      [8, 94],
    ],
    ['bottom right corner', desktop, [1000, 730, 760], [776, 526]],
  ])('%s', (_case, viewport, [left, top, bottom], expected) => {
    expect(menuPosition({ left, top, bottom }, menuSize, viewport)).toEqual({
      left: expected[0],
      top: expected[1],
    });
  });
});

function press(target: EventTarget): void {
  target.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }));
}

function escape(target: EventTarget): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

const openMenus = () => document.querySelectorAll('.menu');

describe('menu', () => {
  let anchor: HTMLButtonElement;
  let outside: HTMLDivElement;

  beforeEach(() => {
    vi.useFakeTimers();
    anchor = el('button', { type: 'button' }, 'More');
    outside = el('div', null, 'page');
    document.body.append(outside, anchor);
  });
  afterEach(() => {
    closeMenu();
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });

  it('draws entries, separators, icons, gaps, danger and check marks', () => {
    const box = menu(anchor, [
      { label: 'Pin', icon: 'pin', run: () => {} },
      { label: 'Grid', run: () => {}, checked: true },
      '-',
      { label: 'Delete', icon: 'bin', run: () => {}, danger: true },
    ]);
    expect(box.parentElement).toBe(document.body);
    expect(box.className).toBe('menu');
    expect(box.getAttribute('role')).toBe('menu');
    const [pin, grid, separator, remove] = [...box.children] as HTMLElement[];
    expect(pin!.outerHTML).toMatch(/^<button type="button" role="menuitem" class="menu-item">/);
    expect(pin!.querySelector('svg')?.getAttribute('width')).toBe('18');
    expect(pin!.querySelector('span')?.textContent).toBe('Pin');
    expect(grid!.firstElementChild?.className).toBe('menu-gap');
    expect(grid!.lastElementChild?.getAttribute('width')).toBe('16');
    expect(separator!.tagName).toBe('HR');
    expect(remove!.className).toBe('menu-item danger');
    expect(remove!.querySelectorAll('svg')).toHaveLength(1);
    expect(document.activeElement).toBe(pin);
  });

  it('takes an element of the caller as its whole content and focuses its first input', () => {
    const picker = el('div', null, el('label', null, 'Tag'), el('input', { class: 'input' }));
    const box = menu(anchor, picker);
    expect(box.firstChild).toBe(picker);
    expect(document.activeElement).toBe(picker.querySelector('input'));
  });

  it('places itself from the anchor, its own size and the viewport', () => {
    window.innerWidth = 1024;
    window.innerHeight = 768;
    vi.spyOn(anchor, 'getBoundingClientRect').mockReturnValue(new DOMRect(1000, 720, 24, 40));
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(240);
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(200);
    const box = menu(anchor, [{ label: 'Pin', run: () => {} }]);
    expect([box.style.left, box.style.top]).toEqual(['776px', '516px']);
  });

  it('closes before running the chosen entry', () => {
    const seen: number[] = [];
    const box = menu(anchor, [{ label: 'Pin', run: () => seen.push(openMenus().length) }]);
    box.querySelector('button')!.click();
    expect(seen).toEqual([0]);
    expect(box.isConnected).toBe(false);
  });

  it('closes on Escape inside it, gives focus back to the anchor and stops the key there', () => {
    const behind = vi.fn();
    document.addEventListener('keydown', behind);
    const box = menu(anchor, [{ label: 'Pin', run: () => {} }]);
    escape(box.querySelector('button')!);
    document.removeEventListener('keydown', behind);
    expect(openMenus()).toHaveLength(0);
    expect(document.activeElement).toBe(anchor);
    expect(behind).not.toHaveBeenCalled();
  });

  it('ignores presses until the next turn, then closes on one outside but not inside', () => {
    const box = menu(anchor, [{ label: 'Pin', run: () => {} }]);
    press(outside);
    expect(box.isConnected).toBe(true);
    vi.advanceTimersByTime(0);
    press(box.querySelector('span')!);
    expect(box.isConnected).toBe(true);
    press(outside);
    expect(box.isConnected).toBe(false);
  });

  it('sees an outside press before the pressed element does', () => {
    menu(anchor, [{ label: 'Pin', run: () => {} }]);
    vi.advanceTimersByTime(0);
    let menusWhenPressed = -1;
    outside.addEventListener('pointerdown', () => (menusWhenPressed = openMenus().length));
    press(outside);
    expect(menusWhenPressed).toBe(0);
  });

  it('keeps at most one menu open', () => {
    const first = menu(anchor, [{ label: 'One', run: () => {} }]);
    const second = menu(anchor, [{ label: 'Two', run: () => {} }]);
    expect(first.isConnected).toBe(false);
    expect([...openMenus()]).toEqual([second]);
    closeMenu();
    expect(openMenus()).toHaveLength(0);
    closeMenu();
  });

  it.each([
    ['after its watch had begun', true],
    ['before its watch had begun', false],
  ])('a menu closed by a choice %s never closes a later menu', (_case, watchBegun) => {
    const entries: MenuEntry[] = [{ label: 'Move', run: () => {} }];
    const first = menu(anchor, entries);
    if (watchBegun) vi.advanceTimersByTime(0);
    first.querySelector('button')!.click();
    const second = menu(anchor, el('div', null, el('input')));
    vi.advanceTimersByTime(0);
    press(second.querySelector('input')!);
    expect(second.isConnected).toBe(true);
    press(outside);
    expect(second.isConnected).toBe(false);
  });
});
