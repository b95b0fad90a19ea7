/**
 * The "attachment" node: a stored file placed as a block among the text. Its name and
 * attributes are part of the stored note format, shared with every other client of the account.
 */
import { mergeAttributes, Node } from '@tiptap/core';
import type { NodeViewRendererProps } from '@tiptap/core';
import type * as Files from '../files';
import { numberValue, textValue } from '../model/values';

/** The bubbling DOM event a file chip dispatches, with the node's attributes as its detail. */
export const OPEN_ATTACHMENT_EVENT = 'open-attachment';

/**
 * An attribute that is text whatever it looks like. The editor library's own reading makes "007"
 * the number 7 and "true" a boolean, which renames the file and leaves the shell a name that is
 * not text to open or save.
 */
const textAttribute = (name: string) => ({
  default: '',
  parseHTML: (element: HTMLElement): string | null => element.getAttribute(name),
});

export const Attachment = Node.create({
  name: 'attachment',
  group: 'block',
  atom: true,
  draggable: true,
  selectable: true,

  addAttributes() {
    // Declared in the order the rendered element carries them; the exporter relies on it.
    return {
      id: textAttribute('id'),
      name: textAttribute('name'),
      mime: textAttribute('mime'),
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
        'data-src': `att:${textValue(node.attrs['id'])}`,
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
  // Attributes as another client may have written them: read as texts and a number only.
  const attrs = node.attrs as Record<string, unknown>;
  const [id, name, mime] = [attrs['id'], attrs['name'], attrs['mime']].map(textValue);
  const size = numberValue(attrs['size']);
  const dom = document.createElement('div');
  dom.className = 'att';
  dom.contentEditable = 'false';
  void files().then(({ fileUrl, isImage, sizeText }) => {
    if (isImage(mime!)) {
      dom.classList.add('att-img');
      const img = document.createElement('img');
      img.alt = name!;
      img.loading = 'lazy';
      dom.append(img);
      void fileUrl(id!).then((url) => {
        if (url === undefined) dom.classList.add('att-missing');
        else img.src = url;
      });
    } else {
      dom.classList.add('att-file');
      const chip = document.createElement('button');
      chip.type = 'button';
      chip.className = 'att-chip';
      chip.textContent = `${name || 'File'} · ${sizeText(size)}`;
      chip.addEventListener('click', () => {
        dom.dispatchEvent(
          new CustomEvent(OPEN_ATTACHMENT_EVENT, {
            bubbles: true,
            // As text also when a note written before held a number or a boolean here.
            detail: { ...node.attrs, id: String(id), name: String(name), mime: String(mime) },
          }),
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
