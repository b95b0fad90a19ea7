import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { liveExtensions } from './liveExtensions';
import { TABBED_CLASS } from './tabbedBlocks';

/** The text of each text block, with a star before the marked ones. */
function marked(editor: Editor): string[] {
  return [...editor.view.dom.querySelectorAll('p, pre, h1, h2, h3')].map(
    (block) => `${block.classList.contains(TABBED_CLASS) ? '*' : ''}${block.textContent}`,
  );
}

describe('the marks of text blocks with a tab', () => {
  let editor: Editor | undefined;
  afterEach(() => {
    editor?.destroy();
    document.body.replaceChildren();
  });

  function mount(doc: Y.Doc): Editor {
    const element = document.createElement('div');
    document.body.append(element);
    editor = new Editor({
      element,
      extensions: liveExtensions(doc.getXmlFragment('body'), new Awareness(doc), {
        name: 'Me',
        color: '#266BD9',
      }),
    });
    return editor;
  }

  function docWith(blocks: [string, string][]): Y.Doc {
    const doc = new Y.Doc();
    const body = doc.getXmlFragment('body');
    for (const [name, text] of blocks) {
      const block = new Y.XmlElement(name);
      block.insert(0, [new Y.XmlText(text)]);
      body.push([block]);
    }
    return doc;
  }

  it.each<[string, [string, string][], (editor: Editor, doc: Y.Doc) => void, string[]]>([
    [
      'opening marks only the blocks that hold one',
      [
        ['paragraph', 'one'],
        ['paragraph', 'a\tb'],
        ['codeBlock', '\tcode'],
      ],
      () => undefined,
      ['one', '*a\tb', '*\tcode'],
    ],
    [
      'typing a tab marks its block',
      [
        ['paragraph', 'one'],
        ['paragraph', 'two'],
      ],
      (editor) => editor.chain().setTextSelection(3).insertContent('\t').run(),
      ['*on\te', 'two'],
    ],
    [
      'deleting the last tab of a block unmarks it, and only it',
      [
        ['paragraph', 'a\tb'],
        ['paragraph', 'c\td'],
      ],
      (editor) => editor.commands.deleteRange({ from: 2, to: 3 }),
      ['ab', '*c\td'],
    ],
    [
      'splitting a block marks the part that keeps the tab',
      [['paragraph', 'ab\tc']],
      (editor) => editor.chain().setTextSelection(2).splitBlock().run(),
      ['a', '*b\tc'],
    ],
    [
      'a tab in a list item marks only its paragraph',
      [
        ['paragraph', 'one'],
        ['paragraph', 'two'],
      ],
      (editor) => editor.chain().setTextSelection(7).toggleBulletList().insertContent('\t').run(),
      // The trailing paragraph comes after a list that ends the body.
      ['one', '*t\two', ''],
    ],
    [
      'a tab from elsewhere marks its block',
      [
        ['paragraph', 'one'],
        ['paragraph', 'two'],
      ],
      (_editor, doc) =>
        doc.transact(() => {
          const second = doc.getXmlFragment('body').get(1) as Y.XmlElement;
          (second.get(0) as Y.XmlText).insert(1, '\t');
        }, REMOTE_ORIGIN),
      ['one', '*t\two'],
    ],
  ])('%s', (_, blocks, change, expected) => {
    const doc = docWith(blocks);
    const view = mount(doc);
    change(view, doc);
    expect(marked(view)).toEqual(expected);
  });
});
