import { describe, expect, it } from 'vitest';
import { escapeHtml } from '../../editor/htmlText';
import { escapeText } from './htmlTree';

describe('escapeText', () => {
  it.each([
    '',
    'plain',
    '&',
    '<b>"quoted" & \'single\'</b>',
    '&&<<>>""',
    'ends with &',
    '&amp; already an entity',
    'déjà 😀 < 𝄞 > "',
  ])(
    'escapes %j as the editor does, quotes included, and leaves them out of element text',
    (text) => {
      expect(escapeText(text, true)).toBe(escapeHtml(text));
      expect(escapeText(text)).toBe(
        text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'),
      );
    },
  );
});
