import { elementFromString, getSchema } from '@tiptap/core';
import type { Extensions } from '@tiptap/core';
import { DOMParser as SchemaParser } from '@tiptap/pm/model';
import type { Schema } from '@tiptap/pm/model';
import { prosemirrorToYXmlFragment } from '@tiptap/y-tiptap';
import type * as Y from 'yjs';
import { editorExtensions } from './extensions';

export interface EditorSchema {
  extensions: Extensions;
  schema: Schema;
}

let cached: EditorSchema | undefined;

/**
 * The extension list and the schema built from it, made on first use and kept for the page's
 * life, for converting HTML without an editor. Live editors build their own from fresh lists.
 */
export function editorSchema(): EditorSchema {
  if (!cached) {
    const extensions = editorExtensions();
    cached = { extensions, schema: getSchema(extensions) };
  }
  return cached;
}

/**
 * Replaces a note document's body with the content of an HTML text. Run it inside a document
 * change. The text is parsed in an inert document (no script runs, nothing loads); what the
 * schema does not know is dropped or unwrapped, and links whose address is not allowed (such as
 * javascript:) lose their link.
 */
export function htmlToBody(doc: Y.Doc, html: string | undefined): void {
  const { schema } = editorSchema();
  const parsed = SchemaParser.fromSchema(schema).parse(elementFromString(html || '<p></p>'));
  prosemirrorToYXmlFragment(parsed, doc.getXmlFragment('body'));
}
