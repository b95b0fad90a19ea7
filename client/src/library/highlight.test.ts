import { describe, expect, it } from 'vitest';
import { highlightTerms, markedStretches } from './highlight';

/** The stretches written compactly: marked ones in square brackets. */
function marked(text: string, search: string): string {
  return markedStretches(text, search)
    .map((stretch) => (stretch.marked ? `[${stretch.text}]` : stretch.text))
    .join('');
}

describe('search highlight', () => {
  it.each([
    // plain and case
    ['Shopping list', 'list', 'Shopping [list]'],
    ['CAFÉ noir', 'café', '[CAFÉ] noir'],
    ['nothing here', 'absent', 'nothing here'],
    // every occurrence of either term
    ['tea and cake and tea', 'tea cake', '[tea] and [cake] and [tea]'],
    // diacritics: typed without accents, written precomposed or decomposed
    ['Café au lait', 'cafe', '[Café] au lait'],
    ['Cafe\u0301 au lait', 'cafe', '[Cafe\u0301] au lait'],
    ['Cafe\u0301 au lait', 'caf', '[Caf]e\u0301 au lait'],
    ['ṩpa', 's', '[ṩ]pa'],
    ['s\u0323\u0307pa', 'sp', '[s\u0323\u0307p]a'],
    // ligatures fold to several letters; the shown ligature is marked whole
    ['ﬁnd the ﬁle', 'fi', '[ﬁ]nd the [ﬁ]le'],
    ['ﬁnd the ﬁle', 'find', '[ﬁnd] the ﬁle'],
    ['ﬁnd the ﬁle', 'ile', 'ﬁnd the [ﬁle]'],
    ['oﬃce', 'ﬃ', 'o[ﬃ]ce'],
    // Hangul syllables decompose into several jamo
    ['한국어 공부', '국', '한[국]어 공부'],
    ['한국어 공부', '공부', '한국어 [공부]'],
    // letters whose lower case is longer, and the final sigma
    ['İstanbul trip', 'istanbul', '[İstanbul] trip'],
    ['ΟΔΟΣ and more', 'οδος', '[ΟΔΟΣ] and more'],
    // emoji: surrogate pairs and joined sequences stay whole
    ['a😀b', 'b', 'a😀[b]'],
    ['👍 good 👍', '👍', '[👍] good [👍]'],
    ['team 👩‍💻 day', 'day', 'team 👩‍💻 [day]'],
    ['x❤️y', 'y', 'x❤️[y]'],
    // overlapping terms: the earliest match wins, at one position the term written first
    ['abcd', 'bc ab', '[ab]cd'],
    ['abc', 'a ab', '[a]bc'],
    ['abc', 'ab a', '[ab]c'],
    ['banana', 'ana', 'b[ana]na'],
    ['aaaa', 'aa', '[aa][aa]'],
  ])('%j searched for %j reads %j', (text, search, expected) => {
    expect(marked(text, search)).toBe(expected);
  });

  it('gives back the text itself when the search has no term', () => {
    for (const search of ['', '   ', '\u00a0\t\n', '\u0301']) {
      expect(highlightTerms('Café', search)).toBe('Café');
    }
  });

  it('never splits a surrogate pair, whatever is searched', () => {
    const text = '😀a😀🎉é😀ﬁ한';
    for (const search of ['a', 'e', 'f', 'i', 'ㄱ', 'ㅎ', '한', '😀', '🎉', 'é😀']) {
      for (const stretch of markedStretches(text, search)) {
        expect(stretch.text).not.toMatch(/^[\udc00-\udfff]|[\ud800-\udbff]$/);
      }
      expect(
        markedStretches(text, search)
          .map((stretch) => stretch.text)
          .join(''),
      ).toBe(text);
    }
  });

  it('builds marks as elements and the rest as text, never as markup', () => {
    const fragment = highlightTerms('<b>tea</b> & tea', 'tea');
    if (typeof fragment === 'string') throw new Error('expected a fragment');
    const holder = document.createElement('div');
    holder.append(fragment);
    expect([...holder.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual([
      'tea',
      'tea',
    ]);
    expect(holder.querySelector('b')).toBeNull();
    expect(holder.textContent).toBe('<b>tea</b> & tea');
  });
});
