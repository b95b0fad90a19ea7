/**
 * Folds text for search: lower case by the user's locale, compatibility decomposition, accents
 * dropped. So "Café" and "CAFE" both become "cafe", and the ligature "ﬁ" becomes "fi".
 */
export function normalise(text: string): string {
  return text
    .toLocaleLowerCase()
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '');
}

/** The normalised terms of a search, split at any run of Unicode white space. */
export function searchTerms(search: string): string[] {
  return normalise(search)
    .split(/\s+/u)
    .filter((term) => term !== '');
}
