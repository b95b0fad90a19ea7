/** A strict XML reader for tests: it fails on anything that is not well-formed XML 1.0. */
import { SaxesParser } from 'saxes';

export interface XmlElement {
  name: string;
  attributes: Record<string, string>;
  children: (XmlElement | string)[];
  /** The CDATA sections directly inside. */
  cdata: string[];
}

export function parseStrictXml(text: string): { doctype: string; root: XmlElement } {
  const parser = new SaxesParser({ position: true });
  const stack: XmlElement[] = [];
  let root: XmlElement | undefined;
  let doctype = '';
  parser.on('error', (error) => {
    throw error;
  });
  parser.on('doctype', (value) => {
    doctype = value;
  });
  parser.on('opentag', (tag) => {
    const element: XmlElement = {
      name: tag.name,
      attributes: { ...(tag.attributes as Record<string, string>) },
      children: [],
      cdata: [],
    };
    stack.at(-1)?.children.push(element);
    root ??= element;
    stack.push(element);
  });
  parser.on('closetag', () => {
    stack.pop();
  });
  parser.on('text', (value) => {
    stack.at(-1)?.children.push(value);
  });
  parser.on('cdata', (value) => {
    stack.at(-1)?.cdata.push(value);
  });
  parser.write(text).close();
  if (!root) throw new Error('No root element.');
  return { doctype, root };
}

/** The element children of an element with a name. */
export function childrenNamed(element: XmlElement, name: string): XmlElement[] {
  return element.children.filter(
    (child): child is XmlElement => typeof child !== 'string' && child.name === name,
  );
}

export function textOf(element: XmlElement): string {
  return element.children
    .map((child) => (typeof child === 'string' ? child : textOf(child)))
    .join('');
}

/** Every element below, in document order. */
export function descendants(element: XmlElement): XmlElement[] {
  return element.children.flatMap((child) =>
    typeof child === 'string' ? [] : [child, ...descendants(child)],
  );
}
