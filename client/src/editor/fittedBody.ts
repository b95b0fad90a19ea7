/**
 * A note's body in the editor's JSON form, fitted to a schema: the one the export writers render
 * with, or a read-only editor's. Other clients share the body and may hold elements and marks
 * the schema does not know (a newer client's block, a collaborator's comment mark), which would
 * make the whole note refused. An unknown element gives way to what it holds (its text and its children, text
 * standing in a block's place gathered into a paragraph), an unknown mark is dropped, and text
 * that a peer put straight into the body is read as a paragraph.
 */
import type { JSONContent } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';

export function fittedBody(body: JSONContent, schema: Schema): JSONContent {
  return { type: 'doc', content: blocksOf(body.content, schema) };
}

/** What stands in a place for blocks: inline content in a row becomes one paragraph. */
function blocksOf(content: unknown, schema: Schema): JSONContent[] {
  const out: JSONContent[] = [];
  let loose: JSONContent[] = [];
  const closeParagraph = (): void => {
    if (loose.length > 0) out.push({ type: 'paragraph', content: loose });
    loose = [];
  };
  for (const node of nodesOf(content)) {
    const type = schema.nodes[String(node.type)];
    if (!type) {
      closeParagraph();
      append(out, blocksOf(node.content, schema));
    } else if (type.isInline) {
      append(loose, inlineOf([node], schema));
    } else {
      closeParagraph();
      out.push(fitted(node, schema));
    }
  }
  closeParagraph();
  return out;
}

/** What stands in a text block: text with known marks, inline nodes, unknown ones unwrapped. */
function inlineOf(content: unknown, schema: Schema): JSONContent[] {
  const out: JSONContent[] = [];
  for (const node of nodesOf(content)) {
    if (node.type === 'text') {
      if (typeof node.text !== 'string' || node.text === '') continue;
      const marks = knownMarks(node.marks, schema);
      out.push(
        marks ? { type: 'text', text: node.text, marks } : { type: 'text', text: node.text },
      );
    } else if (schema.nodes[String(node.type)]) {
      out.push(fitted(node, schema));
    } else {
      append(out, inlineOf(node.content, schema));
    }
  }
  return out;
}

function fitted(node: JSONContent, schema: Schema): JSONContent {
  const type = schema.nodes[String(node.type)]!;
  const out: JSONContent = { type: type.name };
  if (node.attrs) out.attrs = node.attrs;
  const marks = knownMarks(node.marks, schema);
  if (marks) out.marks = marks;
  if (type.isLeaf) return out;
  const content = type.inlineContent
    ? inlineOf(node.content, schema)
    : blocksOf(node.content, schema);
  if (content.length > 0) out.content = content;
  return out;
}

function knownMarks(marks: unknown, schema: Schema): JSONContent['marks'] {
  if (!Array.isArray(marks)) return undefined;
  const known = (marks as NonNullable<JSONContent['marks']>).filter(
    (mark) => mark !== null && typeof mark === 'object' && schema.marks[String(mark.type)],
  );
  return known.length > 0 ? known : undefined;
}

/**
 * The nodes of a content list. Text held straight in the body comes from the fragment's
 * conversion as a list of text nodes in the list.
 */
function nodesOf(content: unknown): JSONContent[] {
  if (!Array.isArray(content)) return [];
  const out: JSONContent[] = [];
  for (const item of content as unknown[]) {
    if (Array.isArray(item)) append(out, nodesOf(item));
    else if (item !== null && typeof item === 'object') out.push(item as JSONContent);
  }
  return out;
}

/** Pushed one by one: spreading a list of many thousands of nodes overflows the call stack. */
function append(out: JSONContent[], items: readonly JSONContent[]): void {
  for (const item of items) out.push(item);
}
