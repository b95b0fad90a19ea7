/**
 * A note's HTML body as elements of an inert document (no browsing context: nothing loads or
 * runs), shared by the HTML page and the ENEX note.
 */
import { DOMSerializer, Node as ProseMirrorNode } from '@tiptap/pm/model';
import { editorSchema } from '../../editor/schema';
import type { NoteForExport } from './exportNote';

let inert: Document | undefined;
let serializer: DOMSerializer | undefined;

function inertDocument(): Document {
  inert ??= document.implementation.createHTMLDocument('');
  return inert;
}

/**
 * A detached element holding the HTML body: a checklist note's items as a list of ☑/☐ lines,
 * then the body as the editor renders it, with every attachment placeholder replaced by its
 * image, its link or its name in brackets. The caller owns the element and may change it.
 */
export function renderedBody(note: NoteForExport): HTMLElement {
  const doc = inertDocument();
  const container = doc.createElement('div');
  if (note.kind === 'list') {
    const list = container.appendChild(doc.createElement('ul'));
    for (const item of note.items) {
      list.appendChild(doc.createElement('li')).textContent =
        `${item.checked ? '\u2611' : '\u2610'} ${item.text}`;
    }
  }
  const { schema } = editorSchema();
  serializer ??= DOMSerializer.fromSchema(schema);
  const body = ProseMirrorNode.fromJSON(schema, note.body);
  container.appendChild(serializer.serializeFragment(body.content, { document: doc }));
  for (const placeholder of container.querySelectorAll('div[data-attachment=""]')) {
    if (placeholder.hasChildNodes()) continue;
    placeholder.replaceWith(attachmentElement(doc, placeholder, note));
  }
  return container;
}

function attachmentElement(doc: Document, placeholder: Element, note: NoteForExport): Element {
  const name = placeholder.getAttribute('name') ?? 'file';
  const stored = note.attachments.get(placeholder.getAttribute('id') ?? '');
  const paragraph = doc.createElement('p');
  if (!stored) {
    paragraph.textContent = `(${name})`;
  } else if ((placeholder.getAttribute('mime') ?? '').startsWith('image/')) {
    const img = paragraph.appendChild(doc.createElement('img'));
    img.setAttribute('src', encodeURI(stored.path));
    img.setAttribute('alt', name);
  } else {
    const link = paragraph.appendChild(doc.createElement('a'));
    link.setAttribute('href', encodeURI(stored.path));
    link.textContent = name;
  }
  return paragraph;
}
