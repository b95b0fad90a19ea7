import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { liveExtensions } from './liveExtensions';
import { editorToolbar, linkChange } from './toolbar';

describe('the link rule', () => {
  it.each([
    [
      'a bare host and path gets https',
      'example.org/page',
      { kind: 'set', href: 'https://example.org/page' },
    ],
    ['a mail link is used as it is', 'mailto:a@b.test', { kind: 'set', href: 'mailto:a@b.test' }],
    [
      'a scheme in capitals is used as it is',
      'HTTPS://EXAMPLE.ORG',
      { kind: 'set', href: 'HTTPS://EXAMPLE.ORG' },
    ],
    ['a telephone number', 'tel:+441234', { kind: 'set', href: 'tel:+441234' }],
    [
      'a host with a port reads as a scheme the editor refuses',
      'localhost:8080',
      { kind: 'refuse', scheme: 'localhost' },
    ],
    ['an empty answer removes the link', '', { kind: 'remove' }],
    ['cancelling keeps the text', null, { kind: 'keep' }],
    ['a script is refused', 'javascript:alert(1)', { kind: 'refuse', scheme: 'javascript' }],
    ['in any case', 'JavaScript:alert(1)', { kind: 'refuse', scheme: 'javascript' }],
    ['a data address is refused', 'data:text/html,<b>x</b>', { kind: 'refuse', scheme: 'data' }],
  ])('%s', (_, answer, change) => {
    expect(linkChange(answer)).toEqual(change);
  });
});

describe('the toolbar', () => {
  let editor: Editor | undefined;
  afterEach(() => {
    editor?.destroy();
    document.body.replaceChildren();
  });

  function mount(doc = new Y.Doc()): { editor: Editor; bar: HTMLElement; doc: Y.Doc } {
    const card = document.createElement('div');
    card.className = 'editor-card';
    const bar = document.createElement('div');
    bar.className = 'fmt-bar';
    const prose = document.createElement('div');
    card.append(bar, prose);
    document.body.append(card);
    editor = new Editor({
      element: prose,
      extensions: liveExtensions(doc.getXmlFragment('body'), new Awareness(doc), {
        name: 'Me',
        color: '#266BD9',
      }),
    });
    editorToolbar(bar, editor, () => undefined);
    return { editor, bar, doc };
  }
  const button = (bar: HTMLElement, label: string) =>
    bar.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!;

  it('has the buttons and separators in order', () => {
    const { bar } = mount();
    expect(
      [...bar.children].map((child) => child.getAttribute('aria-label') ?? child.className),
    ).toEqual([
      'Undo',
      'Redo',
      'sep',
      'Heading',
      'Subheading',
      'Bold',
      'Italic',
      'Underline',
      'Strikethrough',
      'Highlight',
      'sep',
      'Checklist',
      'Bulleted list',
      'Numbered list',
      'Quote',
      'Code',
      'Table',
      'Line',
      'Link',
      'Attach a file',
    ]);
  });

  it('shows Heading on in a heading of level 1 and turns it back into a paragraph', () => {
    const { editor, bar } = mount();
    editor.commands.insertContent('Title');
    button(bar, 'Heading').click();
    expect(editor.isActive('heading', { level: 1 })).toBe(true);
    expect(button(bar, 'Heading').classList.contains('on')).toBe(true);
    button(bar, 'Heading').click();
    expect(editor.isActive('paragraph')).toBe(true);
    expect(button(bar, 'Heading').classList.contains('on')).toBe(false);
  });

  it('inserts a table with a header row, and inside a table opens the table menu', () => {
    const { editor, bar } = mount();
    button(bar, 'Table').click();
    const table = editor.state.doc.firstChild!;
    expect(table.type.name).toBe('table');
    expect(table.childCount).toBe(3);
    expect(table.firstChild!.firstChild!.type.name).toBe('tableHeader');
    button(bar, 'Table').click();
    const entries = [...document.querySelectorAll('.menu button')].map(
      (entry) => entry.textContent,
    );
    expect(entries).toEqual([
      'Add row below',
      'Add column right',
      'Delete row',
      'Delete column',
      'Delete table',
    ]);
    expect(editor.getJSON().content?.filter((node) => node.type === 'table')).toHaveLength(1);
  });

  it('undoes only what was typed in this editor', () => {
    const { editor, bar, doc } = mount();
    editor.commands.insertContent('mine');
    // Typed on another device: comes in as a remote update.
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText('theirs')]);
    other.getXmlFragment('body').push([paragraph]);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    expect(editor.getText()).toContain('theirs');
    button(bar, 'Undo').click();
    expect(editor.getText()).not.toContain('mine');
    expect(editor.getText()).toContain('theirs');
  });

  describe('the link command', () => {
    /** Clicks Link with the caret inside the link's text and answers the prompt. */
    async function answerLink(editor: Editor, bar: HTMLElement, answer: string): Promise<string> {
      editor.commands.setTextSelection(8);
      button(bar, 'Link').click();
      const field = document.querySelector<HTMLInputElement>('dialog input')!;
      const shown = field.value;
      field.value = answer;
      document.querySelector<HTMLButtonElement>('dialog .dlg-actions .btn:not(.ghost)')!.click();
      await new Promise((resolve) => setTimeout(resolve, 0));
      return shown;
    }
    const pieces = (editor: Editor) =>
      editor.state.doc.firstChild?.content.content.map((node) => [
        node.text,
        node.marks[0]?.attrs['href'],
      ]);

    it('offers the current address and changes it over the whole link', async () => {
      const { editor, bar } = mount();
      editor.commands.insertContent('<p>see <a href="https://old.example">the site</a> now</p>');
      expect(await answerLink(editor, bar, 'new.example')).toBe('https://old.example');
      expect(pieces(editor)).toEqual([
        ['see ', undefined],
        ['the site', 'https://new.example'],
        [' now', undefined],
      ]);
    });

    it('removes the whole link for an empty answer', async () => {
      const { editor, bar } = mount();
      editor.commands.insertContent('<p>see <a href="https://old.example">the site</a> now</p>');
      await answerLink(editor, bar, '');
      expect(pieces(editor)).toEqual([['see the site now', undefined]]);
    });
  });
});
