/**
 * Folds text for search: lower case by the user's locale, compatibility decomposition, accents
 * dropped. So "Café" and "CAFE" both become "cafe", and the ligature "ﬁ" becomes "fi".
 */
export function normalise(text: string): string {
  return lowerCase(text)
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '');
}

/**
 * Whether the user's locale lower-cases as Unicode does by default: every locale but Turkish,
 * Azeri and Lithuanian, whose rules of their own are for the letter i. WebKit looks the locale
 * up on every locale-aware call, which for previews made by the thousand costs more than the
 * rest of the folding.
 */
let plainCasing: boolean | undefined;

function lowerCase(text: string): string {
  plainCasing ??= 'IÌ'.toLocaleLowerCase() === 'IÌ'.toLowerCase();
  return plainCasing ? text.toLowerCase() : text.toLocaleLowerCase();
}

/** The normalised terms of a search, split at any run of Unicode white space. */
export function searchTerms(search: string): string[] {
  return normalise(search)
    .split(/\s+/u)
    .filter((term) => term !== '');
}

/**
 * Whether a note's search text holds every term. Run over every note on a keystroke, so with
 * `indexOf` and a counted loop: in the desktop program's script engine that is about three
 * times as fast as `includes` over an iterator.
 */
export function hasEveryTerm(text: string, terms: readonly string[]): boolean {
  for (let index = 0; index < terms.length; index++)
    if (text.indexOf(terms[index]!) < 0) return false;
  return true;
}
