/** A note's document read from its stored state, for the writers; the editor's copy is never used. */
import type { JSONContent } from '@tiptap/core';
import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import { editorSchema } from '../../editor/schema';
import { displayTitle } from '../../model/display';
import { previewItem } from '../../model/preview';
import type { NoteRecord, PreviewItem } from '../../model/records';
import { fittedBody } from '../../editor/fittedBody';

export interface NoteContents {
  /** The document's title, or the title lists show when it is empty. */
  title: string;
  body: JSONContent;
  items: PreviewItem[];
}

export function readNoteContents(note: NoteRecord): NoteContents {
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, note.state);
    const body = fittedBody(
      yXmlFragmentToProsemirrorJSON(doc.getXmlFragment('body')) as JSONContent,
      editorSchema().schema,
    );
    return {
      title: doc.getText('title').toString() || displayTitle(note),
      body: body.content?.length ? body : { type: 'doc', content: [{ type: 'paragraph' }] },
      items: itemsOf(doc.getArray('items')),
    };
  } finally {
    doc.destroy();
  }
}

/** Every checklist item, unlike the preview, which keeps only the first ones. */
function itemsOf(items: Y.Array<unknown>): PreviewItem[] {
  const out: PreviewItem[] = [];
  for (const item of items.toArray()) {
    if (item instanceof Y.Map) out.push(previewItem(item));
  }
  return out;
}
