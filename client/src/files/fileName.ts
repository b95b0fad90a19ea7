import { NAME_LENGTH, shownText } from '../model/bounds';
import { el } from '../ui/el';

/**
 * File names come from other people's documents and are drawn so that they cannot pose as
 * something else. A right-to-left override in "photo\u202Egpj.exe" would draw it as
 * "photoexe.jpg"; the embedding, override and isolate controls and the direction marks are left
 * out of what is drawn, so the name reads in the order its characters are stored, and the name
 * sits in a `bdi` of its own, so one in a right-to-left script neither takes nor reorders the
 * text around it (the size beside it on a chip).
 */

const BIDI_CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

/** The text without bidirectional formatting characters. */
export function withoutBidiControls(text: string): string {
  return text.replace(BIDI_CONTROLS, '');
}

/** The file's name as chips draw it: isolated, without bidirectional controls, bounded. */
export function shownFileName(name: string): HTMLElement {
  return el('bdi', null, shownText(withoutBidiControls(name), NAME_LENGTH));
}
