/** Shared bodies written the way other clients may write them, for the editor and io tests. */
import * as Y from 'yjs';

export type BodyNode = Y.XmlElement | Y.XmlText;

/** A text run, with formatting attributes as the binding stores marks. */
export function text(content: string, marks?: Record<string, object>): Y.XmlText {
  const run = new Y.XmlText();
  run.insert(0, content, marks);
  return run;
}

/** One text of several runs, each with its own formatting, as the binding writes a block's text. */
export function runs(...pieces: [string, Record<string, object>?][]): Y.XmlText {
  const run = new Y.XmlText();
  run.applyDelta(
    pieces.map(([insert, attributes]) => (attributes ? { insert, attributes } : { insert })),
  );
  return run;
}

export function element(
  name: string,
  children: BodyNode[] = [],
  attrs: Record<string, unknown> = {},
): Y.XmlElement {
  const out = new Y.XmlElement(name);
  for (const [key, value] of Object.entries(attrs)) out.setAttribute(key, value as string);
  out.insert(0, children);
  return out;
}

/** A note document whose body holds the nodes, and an empty title. */
export function docWithBody(nodes: BodyNode[]): Y.Doc {
  const doc = new Y.Doc();
  doc.getXmlFragment('body').insert(0, nodes);
  return doc;
}
