import { describe, expect, it } from 'vitest';
import { icon, iconNames, type IconName } from './icons';

const TABLE = [
  'menu',
  'search',
  'close',
  'plus',
  'note',
  'list',
  'bulb',
  'pin',
  'archive',
  'unarchive',
  'bin',
  'restore',
  'palette',
  'bell',
  'tag',
  'book',
  'share',
  'people',
  'more',
  'undo',
  'redo',
  'bold',
  'italic',
  'underline',
  'strike',
  'highlight',
  'h1',
  'h2',
  'bullets',
  'numbers',
  'checks',
  'quote',
  'code',
  'table',
  'link',
  'image',
  'attach',
  'rule',
  'sync',
  'cloudOff',
  'cloudOk',
  'check',
  'settings',
  'download',
  'upload',
  'history',
  'grid',
  'rows',
  'copy',
  'signout',
  'back',
  'next',
  'down',
  'file',
  'mail',
  'indent',
  'outdent',
  'drag',
  'eye',
  'folder',
  'edit',
  'sun',
  'clock',
] as const;

const ARGUMENTS: Record<string, number> = {
  m: 2,
  l: 2,
  h: 1,
  v: 1,
  c: 6,
  s: 4,
  q: 4,
  t: 2,
  a: 7,
  z: 0,
};

/** The end point of every segment of a path, so drawings can be checked against the grid. */
function endPoints(d: string): [number, number][] {
  const tokens = d.match(/[a-zA-Z]|[-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:e[-+]?\d+)?/g) ?? [];
  const points: [number, number][] = [];
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  let command = '';
  for (let i = 0; i < tokens.length;) {
    const token = tokens[i]!;
    if (/[a-zA-Z]/.test(token)) {
      command = token;
      i++;
      if (command.toLowerCase() !== 'z') continue;
    }
    const lower = command.toLowerCase();
    const count = ARGUMENTS[lower];
    if (count === undefined) throw new Error(`Unknown path command ${command} in ${d}`);
    const args = tokens.slice(i, i + count).map(Number);
    if (args.length !== count || args.some(Number.isNaN)) throw new Error(`Bad arguments in ${d}`);
    i += count;
    const relative = command === lower;
    if (lower === 'z') {
      [x, y] = [startX, startY];
    } else if (lower === 'h') {
      x = relative ? x + args[0]! : args[0]!;
    } else if (lower === 'v') {
      y = relative ? y + args[0]! : args[0]!;
    } else {
      const [ex, ey] = args.slice(-2) as [number, number];
      [x, y] = relative ? [x + ex, y + ey] : [ex, ey];
      if (lower === 'm') {
        [startX, startY] = [x, y];
        command = relative ? 'l' : 'L';
      }
    }
    points.push([x, y]);
  }
  return points;
}

describe('icon set', () => {
  it('holds exactly the 63 drawings of the table', () => {
    expect(TABLE).toHaveLength(63);
    expect([...iconNames].sort()).toEqual([...TABLE].sort());
  });

  it.each(TABLE)('%s is a 24 x 24 outline whose points stay inside the grid', (name) => {
    const svg = icon(name);
    expect(svg.namespaceURI).toBe('http://www.w3.org/2000/svg');
    expect(svg.tagName.toLowerCase()).toBe('svg');
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect(svg.getAttribute('class')).toBe('icon');
    const paths = svg.querySelectorAll('path');
    expect(paths).toHaveLength(1);
    const path = paths[0]!;
    expect(path.getAttribute('fill')).toBe('none');
    expect(path.getAttribute('stroke')).toBe('currentColor');
    expect(path.getAttribute('stroke-width')).toBe('2');
    expect(path.getAttribute('stroke-linecap')).toBe('round');
    expect(path.getAttribute('stroke-linejoin')).toBe('round');
    const points = endPoints(path.getAttribute('d') ?? '');
    expect(points.length).toBeGreaterThan(0);
    // A 2-unit stroke needs one unit of room on every side to stay inside the view box.
    for (const [x, y] of points) {
      expect(x).toBeGreaterThanOrEqual(1);
      expect(x).toBeLessThanOrEqual(23);
      expect(y).toBeGreaterThanOrEqual(1);
      expect(y).toBeLessThanOrEqual(23);
    }
  });

  it('takes its size in pixels, 20 by default', () => {
    expect(icon('check').getAttribute('width')).toBe('20');
    const small = icon('check', 16);
    expect([small.getAttribute('width'), small.getAttribute('height')]).toEqual(['16', '16']);
  });

  it.each(['nope', 'toString', ''])('draws the note icon for the unknown name %j', (name) => {
    const d = (svg: SVGSVGElement) => svg.querySelector('path')?.getAttribute('d');
    expect(d(icon(name as IconName))).toBe(d(icon('note')));
  });
});
