/**
 * An ENEX file is mostly base64: the attachments' bytes in data elements. Browsers' XML parsers
 * build such text slowly (seconds for tens of megabytes, in one piece the page cannot draw
 * through), so before parsing, the text of each data element that is nothing but base64 and
 * XML white space is set aside and the element is left empty. What the parser then reads is
 * the same document apart from those texts, which cannot hold markup, references or anything
 * a parser would refuse; every other data element goes through the parser as it is.
 */

export interface SetAside {
  /** The file's text with the set-aside data texts taken out. */
  text: string;
  /** Per data element, in document order: its text when it was set aside. */
  data: (string | undefined)[];
}

const BASE64_TEXT = /^[A-Za-z0-9+/=\t\n\r ]*$/;
/** Smaller texts are left to the parser: setting them aside gains nothing. */
const WORTH_SETTING_ASIDE = 1024;

/**
 * Finds the data elements as an XML parser meets them: comments, CDATA sections, processing
 * instructions and declarations are passed over whole, and a start tag ends at the first ">"
 * outside its quoted attribute values. A text that is not well-formed stops the search; the
 * parser then refuses the file as it would have anyway.
 */
export function setAsideResourceData(text: string): SetAside {
  const data: (string | undefined)[] = [];
  const kept: string[] = [];
  let copiedTo = 0;
  let at = 0;
  for (;;) {
    const open = text.indexOf('<', at);
    if (open < 0) break;
    const skipTo = (marker: string, from: number): number => {
      const end = text.indexOf(marker, from);
      return end < 0 ? -1 : end + marker.length;
    };
    let next: number;
    if (text.startsWith('<!--', open)) next = skipTo('-->', open + 4);
    else if (text.startsWith('<![CDATA[', open)) next = skipTo(']]>', open + 9);
    else if (text.startsWith('<?', open)) next = skipTo('?>', open + 2);
    else if (text.startsWith('</', open)) next = skipTo('>', open + 2);
    else next = tagEnd(text, open + 1);
    if (next < 0) break;
    if (text.charCodeAt(open + 1) !== 33 /* ! */ && text.charCodeAt(open + 1) !== 63 /* ? */) {
      if (text.charCodeAt(open + 1) !== 47 /* / */ && tagName(text, open + 1) === 'data') {
        const selfClosing = text.charCodeAt(next - 2) === 47;
        const contentEnd = selfClosing ? next : text.indexOf('<', next);
        const content = selfClosing || contentEnd < 0 ? '' : text.slice(next, contentEnd);
        if (
          !selfClosing &&
          contentEnd >= 0 &&
          content.length >= WORTH_SETTING_ASIDE &&
          closesData(text, contentEnd) &&
          BASE64_TEXT.test(content)
        ) {
          data.push(content);
          kept.push(text.slice(copiedTo, next));
          copiedTo = contentEnd;
          next = contentEnd;
        } else {
          data.push(undefined);
        }
      }
    }
    at = next;
  }
  if (copiedTo === 0) return { text, data };
  kept.push(text.slice(copiedTo));
  return { text: kept.join(''), data };
}

/** Where a start tag (or declaration) that begins before `from` ends, after its ">". */
function tagEnd(text: string, from: number): number {
  let quote = 0;
  for (let i = from; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (quote) {
      if (c === quote) quote = 0;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === 62) {
      return i + 1;
    }
  }
  return -1;
}

function tagName(text: string, from: number): string {
  let end = from;
  while (end < text.length && !/[\s/>]/.test(text[end]!)) end++;
  return text.slice(from, end);
}

/** Whether the markup at `at` is the end tag of a data element. */
function closesData(text: string, at: number): boolean {
  if (!text.startsWith('</data', at)) return false;
  let i = at + 6;
  while (i < text.length && /[\t\n\r ]/.test(text[i]!)) i++;
  return text.charCodeAt(i) === 62;
}
