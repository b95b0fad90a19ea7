/**
 * The formatting buttons above a rich-text note, and the small menu its "Table" button opens
 * inside a table. Each button runs its command with the editor focused and shows "on" while its
 * format holds at the selection.
 */
import type { Editor } from '@tiptap/core';
import { isAllowedUri } from '@tiptap/extension-link';
import { promptBox } from '../ui/boxes';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import type { IconName } from '../ui/icons';
import { menu } from '../ui/menu';
import { toast } from '../ui/toast';

interface ToolButton {
  icon: IconName;
  label: string;
  run: (editor: Editor, pickFiles: () => void) => void;
  on?: (editor: Editor) => boolean;
}

const focused = (editor: Editor) => editor.chain().focus();

const BUTTONS: readonly (ToolButton | '-')[] = [
  { icon: 'undo', label: 'Undo', run: (e) => focused(e).undo().run() },
  { icon: 'redo', label: 'Redo', run: (e) => focused(e).redo().run() },
  '-',
  {
    icon: 'h1',
    label: 'Heading',
    run: (e) => focused(e).toggleHeading({ level: 1 }).run(),
    on: (e) => e.isActive('heading', { level: 1 }),
  },
  {
    icon: 'h2',
    label: 'Subheading',
    run: (e) => focused(e).toggleHeading({ level: 2 }).run(),
    on: (e) => e.isActive('heading', { level: 2 }),
  },
  {
    icon: 'bold',
    label: 'Bold',
    run: (e) => focused(e).toggleBold().run(),
    on: (e) => e.isActive('bold'),
  },
  {
    icon: 'italic',
    label: 'Italic',
    run: (e) => focused(e).toggleItalic().run(),
    on: (e) => e.isActive('italic'),
  },
  {
    icon: 'underline',
    label: 'Underline',
    run: (e) => focused(e).toggleUnderline().run(),
    on: (e) => e.isActive('underline'),
  },
  {
    icon: 'strike',
    label: 'Strikethrough',
    run: (e) => focused(e).toggleStrike().run(),
    on: (e) => e.isActive('strike'),
  },
  {
    icon: 'highlight',
    label: 'Highlight',
    run: (e) => focused(e).toggleHighlight().run(),
    on: (e) => e.isActive('highlight'),
  },
  '-',
  {
    icon: 'checks',
    label: 'Checklist',
    run: (e) => focused(e).toggleTaskList().run(),
    on: (e) => e.isActive('taskList'),
  },
  {
    icon: 'bullets',
    label: 'Bulleted list',
    run: (e) => focused(e).toggleBulletList().run(),
    on: (e) => e.isActive('bulletList'),
  },
  {
    icon: 'numbers',
    label: 'Numbered list',
    run: (e) => focused(e).toggleOrderedList().run(),
    on: (e) => e.isActive('orderedList'),
  },
  {
    icon: 'quote',
    label: 'Quote',
    run: (e) => focused(e).toggleBlockquote().run(),
    on: (e) => e.isActive('blockquote'),
  },
  {
    icon: 'code',
    label: 'Code',
    run: (e) => focused(e).toggleCodeBlock().run(),
    on: (e) => e.isActive('codeBlock'),
  },
  {
    icon: 'table',
    label: 'Table',
    run: (e) => {
      if (e.isActive('table')) tableMenu(e);
      else focused(e).insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run();
    },
  },
  { icon: 'rule', label: 'Line', run: (e) => focused(e).setHorizontalRule().run() },
  { icon: 'link', label: 'Link', run: (e) => void editLink(e), on: (e) => e.isActive('link') },
  { icon: 'attach', label: 'Attach a file', run: (_e, pickFiles) => pickFiles() },
];

/** Fills the toolbar with the buttons; their "on" states follow every selection and change. */
export function editorToolbar(toolbar: HTMLElement, editor: Editor, pickFiles: () => void): void {
  const stateful: [HTMLButtonElement, (editor: Editor) => boolean][] = [];
  const update = (): void => {
    if (editor.isDestroyed) return;
    for (const [button, on] of stateful) button.classList.toggle('on', on(editor));
  };
  for (const spec of BUTTONS) {
    if (spec === '-') {
      toolbar.append(el('span', { class: 'sep' }));
      continue;
    }
    const button = iconBtn(spec.icon, spec.label, () => {
      spec.run(editor, pickFiles);
      update();
    });
    // Pressing a button must not take the focus (and the selection) away from the text first.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    if (spec.on) stateful.push([button, spec.on]);
    toolbar.append(button);
  }
  // The editor drops its listeners when it is destroyed.
  editor.on('selectionUpdate', update);
  editor.on('transaction', update);
  update();
}

/** Opens the table menu at the toolbar's "Table" button. */
export function tableMenu(editor: Editor): void {
  const card = editor.view.dom.closest('.editor-card');
  const anchor =
    card?.querySelector<HTMLElement>('.fmt-bar button[aria-label="Table"]') ??
    (editor.view.dom as HTMLElement);
  menu(anchor, [
    { label: 'Add row below', run: () => focused(editor).addRowAfter().run() },
    { label: 'Add column right', run: () => focused(editor).addColumnAfter().run() },
    { label: 'Delete row', run: () => focused(editor).deleteRow().run() },
    { label: 'Delete column', run: () => focused(editor).deleteColumn().run() },
    '-',
    { label: 'Delete table', danger: true, run: () => focused(editor).deleteTable().run() },
  ]);
}

/** What the answer to the link prompt asks for. */
export type LinkChange =
  | { kind: 'keep' }
  | { kind: 'remove' }
  | { kind: 'set'; href: string }
  | { kind: 'refuse'; scheme: string };

const SCHEME = /^([A-Za-z]+):/;

/**
 * The link rule: no answer keeps the text as it is, an empty one removes the link, a text that
 * starts with a scheme is used as it is (when the editor allows that scheme) and any other text
 * is a web address.
 */
export function linkChange(answer: string | null): LinkChange {
  if (answer === null) return { kind: 'keep' };
  if (answer === '') return { kind: 'remove' };
  const scheme = SCHEME.exec(answer);
  if (!scheme) return { kind: 'set', href: `https://${answer}` };
  // The editor drops links it does not allow without a word; say so instead.
  if (!isAllowedUri(answer)) return { kind: 'refuse', scheme: scheme[1]!.toLowerCase() };
  return { kind: 'set', href: answer };
}

export function refusedLinkText(scheme: string): string {
  return `Links starting with "${scheme}:" can't be added.`;
}

async function editLink(editor: Editor): Promise<void> {
  const current = editor.getAttributes('link')['href'];
  const answer = await promptBox(
    'Link',
    typeof current === 'string' ? current : '',
    'Save',
    'https://…',
  );
  if (editor.isDestroyed) return;
  const change = linkChange(answer);
  switch (change.kind) {
    case 'keep':
      return;
    case 'remove':
      focused(editor).unsetLink().run();
      return;
    case 'refuse':
      toast(refusedLinkText(change.scheme));
      return;
    case 'set':
      focused(editor).extendMarkRange('link').setLink({ href: change.href }).run();
  }
}
