import { describe, expect, it } from 'vitest';
import { safeName, UniquePaths } from './safeName';

describe('safeName', () => {
  it.each([
    ['Plans', 'Plans'],
    ['a\\b/c:d*e?f"g<h>i|j', 'a b c d e f g h i j'],
    ['???', 'Untitled'],
    ['', 'Untitled'],
    ['  spaced \t\n out  ', 'spaced out'],
    ['tab\u0001\u001fcontrol', 'tab control'],
    ['..', 'Untitled'],
    ['...', 'Untitled'],
    ['.hidden', 'hidden'],
    ['. . .secret', 'secret'],
    ['../../etc/passwd', 'etc passwd'],
    ['Budget 1.2', 'Budget 1.2'],
    ['trailing.', 'trailing.'],
  ])('%j gives %j', (text, expected) => {
    expect(safeName(text)).toBe(expected);
  });

  it('keeps 80 code units, with a space left at the cut', () => {
    const long = `${'a'.repeat(79)} tail`;
    expect(safeName(long)).toBe(`${'a'.repeat(79)} `);
    expect(safeName('b'.repeat(200))).toHaveLength(80);
  });

  it('never cuts a character outside the basic plane in half', () => {
    const name = safeName(`${'a'.repeat(79)}😀 more`);
    expect(name).toBe('a'.repeat(79));
    expect(encodeURIComponent(name)).toBeTruthy();
  });
});

describe('UniquePaths', () => {
  it.each<[string, string[], string[]]>([
    ['letter case counts as the same', ['Work/Plan', 'Work/plan'], ['Work/Plan', 'Work/plan (2)']],
    ['a final .2 is an extension', ['Budget 1.2', 'Budget 1.2'], ['Budget 1.2', 'Budget 1 (2).2']],
    [
      'files get the suffix before their extension',
      ['files/photo.jpg', 'files/photo.jpg', 'files/PHOTO.jpg'],
      ['files/photo.jpg', 'files/photo (2).jpg', 'files/PHOTO (3).jpg'],
    ],
    [
      'a path without extension ends with it',
      ['Work/Plans', 'Work/Plans'],
      ['Work/Plans', 'Work/Plans (2)'],
    ],
    ['always starting again from the wanted path', ['a (2)', 'a', 'a'], ['a (2)', 'a', 'a (3)']],
  ])('%s', (_, wanted, given) => {
    const paths = new UniquePaths();
    expect(wanted.map((path) => paths.claim(path))).toEqual(given);
  });
});
