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
