/**
 * An XML reader for the unit tests that behaves as the browsers' DOMParser does for XML:
 * CDATA sections are read, a bare "&" or an unclosed element is an error, and an error gives a
 * document holding a parsererror element. The tests' own DOM reads XML differently, and the
 * importer must not be shaped around it.
 */
import { SaxesParser } from 'saxes';

const XHTML = 'http://www.w3.org/1999/xhtml';
/** The test DOM's own parser, taken before anything replaces it. */
const TestDomParser = globalThis.DOMParser;

/** An XML document without children (the test DOM makes one only by parsing). */
function emptyXmlDocument(): Document {
  const doc = new TestDomParser().parseFromString('<empty/>', 'application/xml');
  doc.removeChild(doc.documentElement);
  return doc;
}

export function parseXmlLikeBrowsers(text: string): Document {
  const doc = emptyXmlDocument();
  const stack: Node[] = [doc];
  const parser = new SaxesParser({ xmlns: false });
  let failure: Error | undefined;
  parser.on('error', (error) => {
    failure ??= error;
  });
  parser.on('opentag', (tag) => {
    const element = doc.createElementNS(null, tag.name);
    for (const [name, value] of Object.entries(tag.attributes as Record<string, string>)) {
      element.setAttribute(name, value);
    }
    stack.at(-1)!.appendChild(element);
    stack.push(element);
  });
  parser.on('closetag', () => {
    stack.pop();
  });
  parser.on('text', (value) => {
    if (stack.length > 1) stack.at(-1)!.appendChild(doc.createTextNode(value));
  });
  // The test DOM has no CDATA nodes; a text node reads the same through textContent.
  parser.on('cdata', (value) => {
    stack.at(-1)!.appendChild(doc.createTextNode(value));
  });
  try {
    parser.write(text).close();
  } catch (error) {
    failure ??= error as Error;
  }
  if (!failure && !doc.documentElement) failure = new Error('no root element');
  if (!failure) return doc;
  const broken = emptyXmlDocument();
  const report = broken.createElementNS(XHTML, 'parsererror');
  report.textContent = failure.message;
  broken.appendChild(report);
  return broken;
}

/** Puts the reader in place of the test DOM's XML parsing; HTML parsing stays the DOM's. */
export function installBrowserXmlParser(): () => void {
  const Original = globalThis.DOMParser;
  class BrowserLikeParser extends Original {
    override parseFromString(text: string, type: DOMParserSupportedType): Document {
      if (type === 'text/html') return super.parseFromString(text, type);
      return parseXmlLikeBrowsers(text);
    }
  }
  globalThis.DOMParser = BrowserLikeParser as typeof DOMParser;
  return () => {
    globalThis.DOMParser = Original;
  };
}
