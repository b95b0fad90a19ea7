/**
 * Reading an ENEX file into plain values with the page's XML parser. Nothing here touches the
 * store, so the same reading runs in the unit tests and in real browsers.
 */
import { readEnexTime } from './enexTime';
import { setAsideResourceData } from './resourceData';

export interface EnexResource {
  /** The base64 text with its white space removed. */
  data: string;
  mime: string;
  fileName: string;
}

export interface EnexNote {
  title: string;
  created: number | undefined;
  updated: number | undefined;
  tags: string[];
  sourceUrl: string;
  reminderTime: number | undefined;
  /** The ENML document, as text. */
  content: string;
  resources: EnexResource[];
}

/** The notes of a file, or why it is not read. */
export type EnexReading = { notes: EnexNote[] } | { refused: string };

export function readEnex(text: string): EnexReading {
  // Entities declared in the file could expand without end; real exports declare none.
  if (declaresOwnDefinitions(text)) {
    return { refused: 'not an Evernote export (it declares entities of its own)' };
  }
  const { doc, setAside } = parsed(text);
  if (hasParseError(doc)) return { refused: 'not an Evernote export' };
  const root =
    doc.documentElement?.nodeName === 'en-export'
      ? doc.documentElement
      : doc.getElementsByTagName('en-export')[0];
  if (!root) return { refused: 'not an Evernote export' };
  return { notes: childElements(root, 'note').map((note) => readNote(note, setAside)) };
}

/** The parsed file, and the texts of the data elements that were set aside for it. */
function parsed(text: string): { doc: Document; setAside: ReadonlyMap<Element, string> } {
  const aside = setAsideResourceData(text);
  const setAside = new Map<Element, string>();
  if (aside.text === text) {
    return { doc: new DOMParser().parseFromString(text, 'application/xml'), setAside };
  }
  const doc = new DOMParser().parseFromString(aside.text, 'application/xml');
  const elements = doc.getElementsByTagName('data');
  // The parser met other data elements than the search did: read the file as it is.
  if (elements.length !== aside.data.length) {
    return { doc: new DOMParser().parseFromString(text, 'application/xml'), setAside };
  }
  aside.data.forEach((data, i) => {
    if (data !== undefined) setAside.set(elements[i]!, data);
  });
  return { doc, setAside };
}

/**
 * Browsers report a broken document by a parsererror element: Chromium and WebKit put it
 * inside what they read, Firefox makes it the root.
 */
function hasParseError(doc: Document): boolean {
  return !doc.documentElement || doc.getElementsByTagName('parsererror').length > 0;
}

/**
 * True when the document type declaration before the root element has an internal subset
 * ("[" … "]"), the only place a document can declare entities.
 */
export function declaresOwnDefinitions(text: string): boolean {
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (;;) {
    while (i < text.length && /\s/.test(text[i]!)) i++;
    if (text.startsWith('<?', i)) {
      const end = text.indexOf('?>', i + 2);
      if (end < 0) return false;
      i = end + 2;
    } else if (text.startsWith('<!--', i)) {
      const end = text.indexOf('-->', i + 4);
      if (end < 0) return false;
      i = end + 3;
    } else if (text.slice(i, i + 9).toUpperCase() === '<!DOCTYPE') {
      return subsetFollows(text, i + 9);
    } else {
      return false;
    }
  }
}

/** Whether a "[" comes before the declaration's closing ">", outside quoted identifiers. */
function subsetFollows(text: string, from: number): boolean {
  let quote = '';
  for (let i = from; i < text.length; i++) {
    const c = text[i]!;
    if (quote) {
      if (c === quote) quote = '';
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === '[') {
      return true;
    } else if (c === '>') {
      return false;
    }
  }
  return false;
}

function childElements(parent: Element, name: string): Element[] {
  return Array.from(parent.children).filter((child) => child.nodeName === name);
}

function childText(parent: Element | undefined, name: string): string | undefined {
  if (!parent) return undefined;
  const child = childElements(parent, name)[0];
  return child ? (child.textContent ?? '') : undefined;
}

function readNote(note: Element, setAside: ReadonlyMap<Element, string>): EnexNote {
  const attributes = childElements(note, 'note-attributes')[0];
  return {
    title: childText(note, 'title') ?? '',
    created: readEnexTime(childText(note, 'created')),
    updated: readEnexTime(childText(note, 'updated')),
    tags: childElements(note, 'tag')
      .map((tag) => (tag.textContent ?? '').trim())
      .filter((tag) => tag !== ''),
    sourceUrl: (childText(attributes, 'source-url') ?? '').trim(),
    reminderTime: readEnexTime(childText(attributes, 'reminder-time')),
    content: childText(note, 'content') ?? '',
    resources: childElements(note, 'resource').map((resource) => readResource(resource, setAside)),
  };
}

function readResource(resource: Element, setAside: ReadonlyMap<Element, string>): EnexResource {
  const mime = (childText(resource, 'mime') ?? '').trim() || 'application/octet-stream';
  const attributes = childElements(resource, 'resource-attributes')[0];
  const slash = mime.indexOf('/');
  const fileName =
    (childText(attributes, 'file-name') ?? '').trim() ||
    (slash >= 0 ? `file.${mime.slice(slash + 1)}` : 'file.bin');
  const data = childElements(resource, 'data')[0];
  const base64 = data ? (setAside.get(data) ?? data.textContent ?? '') : '';
  return { data: base64.replace(/\s+/g, ''), mime, fileName };
}
