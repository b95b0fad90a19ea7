import { describe, expect, it } from 'vitest';
import { initials } from './initials';

describe('initials', () => {
  it.each<[string, string | null | undefined, string | undefined, string]>([
    ['two words', 'ada lovelace', 'ada@example.com', 'AL'],
    ['a three-word name keeps its first two words', 'Mary Ann Evans', undefined, 'MA'],
    ['one word', 'Zoë', undefined, 'Z'],
    ['spaces around one word', '   jo   ', undefined, 'J'],
    ['runs of white space between words', 'anne \t\n bront\u00eb', undefined, 'AB'],
    ['an empty name falls back to the e-mail address', '', 'grace@example.com', 'G'],
    ['a missing name falls back to the e-mail address', null, 'grace@example.com', 'G'],
    ['a name of only spaces falls back to the e-mail address', '  ', 'grace@example.com', 'G'],
    ['nothing at all', '', '', '?'],
    ['no e-mail argument', '', undefined, '?'],
    ['a letter outside the basic plane stays whole', '\u{1d4d0}lex Doe', undefined, '\u{1d4d0}D'],
  ])('%s', (_case, name, email, expected) => {
    expect(initials(name, email)).toBe(expected);
  });
});
