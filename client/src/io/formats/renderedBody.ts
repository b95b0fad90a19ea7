/** A note's HTML body as a tree, shared by the HTML page and the ENEX note. */
import { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { editorSchema } from '../../editor/schema';
import type { NoteForExport } from './exportNote';
import { element, renderFragment } from './htmlTree';
import type { HtmlElement, HtmlNode } from './htmlTree';

/**
 * The HTML body: a checklist note's items as a list of ☑/☐ lines, then the body as the editor
 * renders it, with every attachment placeholder replaced by its image, its link or its name in
 * brackets. The writers only read the tree, so one rendering serves both the HTML page and the
 * ENEX note.
 */
export function renderedBody(note: NoteForExport): HtmlNode[] {
  const out: HtmlNode[] = [];
  if (note.kind === 'list') {
    out.push(
      element(
        'ul',
        {},
        note.items.map((item) =>
          element('li', {}, [`${item.checked ? '\u2611' : '\u2610'} ${item.text}`]),
        ),
      ),
    );
  }
  const body = ProseMirrorNode.fromJSON(editorSchema().schema, note.body);
  out.push(...renderFragment(body.content));
  replacePlaceholders(out, note);
  return out;
}

/** In place: the tree is this rendering's own. */
function replacePlaceholders(nodes: HtmlNode[], note: NoteForExport): void {
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i]!;
    if (typeof node === 'string') continue;
    if (isPlaceholder(node)) nodes[i] = attachmentElement(node, note);
    else replacePlaceholders(node.children, note);
  }
}

function isPlaceholder(node: HtmlElement): boolean {
  return node.tag === 'div' && node.attrs['data-attachment'] === '' && node.children.length === 0;
}

function attachmentElement(placeholder: HtmlElement, note: NoteForExport): HtmlElement {
  const name = placeholder.attrs['name'] ?? 'file';
  const stored = note.attachments.get(placeholder.attrs['id'] ?? '');
  if (!stored) return element('p', {}, [`(${name})`]);
  const path = encodeURI(stored.path);
  if ((placeholder.attrs['mime'] ?? '').startsWith('image/')) {
    return element('p', {}, [element('img', { src: path, alt: name })]);
  }
  return element('p', {}, [element('a', { href: path }, [name])]);
}
