import { normalise, searchTerms } from '../model/search';

/**
 * One piece of the shown text that folds as a unit: a code point with the combining marks that
 * follow it (or a run of marks with nothing before them). Marks never separate from their base,
 * and a surrogate pair is one code point, so a mark placed on whole pieces never splits either.
 */
const PIECE = /\P{M}\p{M}*|\p{M}+/gsu;

/**
 * Greek capital sigma lower-cases to the final form at the end of a word when a whole text is
 * lower-cased, but to the medial form on its own; both forms match alike here.
 */
const foldSigma = (text: string): string => (text.includes('ς') ? text.replace(/ς/g, 'σ') : text);

/** Folded pieces seen so far: the same few letters recur in every text. */
const foldedPieces = new Map<string, string>();
function foldPiece(piece: string): string {
  let folded = foldedPieces.get(piece);
  if (folded === undefined) {
    folded = foldSigma(normalise(piece));
    if (foldedPieces.size > 10_000) foldedPieces.clear();
    foldedPieces.set(piece, folded);
  }
  return folded;
}

const ASCII = /^[\0-\x7f]*$/;

/** The folded text with, for each of its code units, where its piece starts and ends in the shown text. */
interface Folded {
  text: string;
  /** Per code unit of `text`: index of the piece it came from. */
  pieceOf: Int32Array;
  /** Per piece: start in the shown text; one more entry holds the shown text's length. */
  shownStart: number[];
  /** Per piece: start in `text`; one more entry holds its length. */
  foldedStart: number[];
}

function fold(shown: string): Folded {
  const lower = ASCII.test(shown) ? foldSigma(shown.toLocaleLowerCase()) : null;
  if (lower !== null && lower.length === shown.length) {
    // Plain ASCII folds character for character: every character is a piece of its own.
    const starts = new Array<number>(shown.length + 1);
    const pieceOf = new Int32Array(shown.length);
    for (let i = 0; i <= shown.length; i++) starts[i] = i;
    for (let i = 0; i < shown.length; i++) pieceOf[i] = i;
    return { text: lower, pieceOf, shownStart: starts, foldedStart: starts };
  }
  const parts: string[] = [];
  const shownStart: number[] = [];
  const foldedStart: number[] = [];
  let folded = 0;
  for (const match of shown.matchAll(PIECE)) {
    const part = foldPiece(match[0]);
    shownStart.push(match.index);
    foldedStart.push(folded);
    parts.push(part);
    folded += part.length;
  }
  shownStart.push(shown.length);
  foldedStart.push(folded);
  const pieceOf = new Int32Array(folded);
  for (let piece = 0; piece < parts.length; piece++) {
    pieceOf.fill(piece, foldedStart[piece]!, foldedStart[piece + 1]!);
  }
  return { text: parts.join(''), pieceOf, shownStart, foldedStart };
}

/** A stretch of the shown text, marked or not. */
export interface Stretch {
  text: string;
  marked: boolean;
}

/**
 * Splits the text into stretches, marking every match of the search's terms: from left to
 * right the earliest match wins, and at one position the term written first. Matching runs on
 * the folded text (lower case, compatibility forms, no accents), and each match is widened to
 * the whole pieces of the shown text it came from, so a ligature, a Hangul syllable or a
 * letter with several marks is marked whole and the marks land on the characters that match.
 */
export function markedStretches(text: string, search: string): Stretch[] {
  const terms = searchTerms(search).map(foldSigma);
  if (terms.length === 0) return [{ text, marked: false }];
  const folded = fold(text);
  if (!terms.some((term) => folded.text.includes(term))) return [{ text, marked: false }];
  const stretches: Stretch[] = [];
  let shownAt = 0;
  let foldedAt = 0;
  while (foldedAt < folded.text.length) {
    let found = -1;
    let length = 0;
    for (const term of terms) {
      const at = folded.text.indexOf(term, foldedAt);
      if (at !== -1 && (found === -1 || at < found)) {
        found = at;
        length = term.length;
      }
    }
    if (found === -1) break;
    const first = folded.pieceOf[found]!;
    const last = folded.pieceOf[found + length - 1]!;
    const start = folded.shownStart[first]!;
    const end = folded.shownStart[last + 1]!;
    if (start > shownAt) stretches.push({ text: text.slice(shownAt, start), marked: false });
    stretches.push({ text: text.slice(start, end), marked: true });
    shownAt = end;
    foldedAt = folded.foldedStart[last + 1]!;
  }
  if (shownAt < text.length || stretches.length === 0) {
    stretches.push({ text: text.slice(shownAt), marked: false });
  }
  return stretches;
}

/**
 * What to show in place of the text: the text itself when nothing in it matches (or the search
 * has no term), else a fragment in which every match sits in a `mark` element. Everything is set
 * as text.
 */
export function highlightTerms(text: string, search: string): string | DocumentFragment {
  const stretches = markedStretches(text, search);
  if (stretches.length === 1 && !stretches[0]!.marked) return text;
  const fragment = document.createDocumentFragment();
  for (const stretch of stretches) {
    if (!stretch.marked) fragment.append(stretch.text);
    else {
      const mark = document.createElement('mark');
      mark.textContent = stretch.text;
      fragment.append(mark);
    }
  }
  return fragment;
}
