/**
 * The "attachment" node: a stored file placed as a block among the text. Its name and
 * attributes are part of the stored note format, shared with every other client of the account.
 */
import { mergeAttributes, Node } from '@tiptap/core';
import type { NodeViewRendererProps } from '@tiptap/core';
import type * as Files from '../files';

/** The bubbling DOM event a file chip dispatches, with the node's attributes as its detail. */
export const OPEN_ATTACHMENT_EVENT = 'open-attachment';

export const Attachment = Node.create({
  name: 'attachment',
  group: 'block',
  atom: true,
  draggable: true,
  selectable: true,

  addAttributes() {
    // Declared in the order the rendered element carries them; the exporter relies on it.
    return {
      id: { default: '' },
      name: { default: '' },
      mime: { default: '' },
      size: { default: 0 },
      // Never set here; kept when another client set it.
      width: { default: null },
    };
  },

  parseHTML() {
    return [{ tag: 'div[data-attachment]' }, { tag: 'figure[data-attachment]' }];
  },

  renderHTML({ node, HTMLAttributes }) {
    return [
      'div',
      mergeAttributes(HTMLAttributes, {
        'data-attachment': '',
        'data-src': `att:${String(node.attrs['id'])}`,
      }),
    ];
  },

  addNodeView() {
    return (props) => attachmentView(props);
  },
});

/**
 * The attachments store is loaded at boot beside this schema but lives in a chunk of its own;
 * importing it lazily keeps the schema's chunk from taking the store and everything under it.
 */
const files = (): Promise<typeof Files> => import('../files');

function attachmentView({ node }: NodeViewRendererProps) {
  const { id, name, mime, size } = node.attrs as Record<string, unknown>;
  const dom = document.createElement('div');
  dom.className = 'att';
  dom.contentEditable = 'false';
  void files().then(({ fileUrl, isImage, shownFileName, sizeText }) => {
    if (isImage(String(mime))) {
      dom.classList.add('att-img');
      const img = document.createElement('img');
      img.alt = String(name);
      img.loading = 'lazy';
      dom.append(img);
      void fileUrl(String(id)).then((url) => {
        if (url === undefined) dom.classList.add('att-missing');
        else img.src = url;
      });
    } else {
      dom.classList.add('att-file');
      const chip = document.createElement('button');
      chip.type = 'button';
      chip.className = 'att-chip';
      chip.append(shownFileName(String(name) || 'File'), ` · ${sizeText(Number(size) || 0)}`);
      chip.addEventListener('click', () => {
        dom.dispatchEvent(
          new CustomEvent(OPEN_ATTACHMENT_EVENT, { bubbles: true, detail: { ...node.attrs } }),
        );
      });
      dom.append(chip);
    }
  });
  return {
    dom,
    // The chip is a real button: the editor must not take its clicks and keys for editing.
    stopEvent: (event: Event) =>
      event.target instanceof Element &&
      event.target.closest('.att-chip') !== null &&
      (event.type === 'click' || event.type === 'keydown'),
    // The view changes its own classes and image source; none of that is document content.
    ignoreMutation: () => true,
  };
}
