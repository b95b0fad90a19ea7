import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import type * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { TABBED_CLASS } from './tabbedBlocks';
import { docWithBlocks, mountLiveEditor, unmountLiveEditors } from './testing/liveEditor';

/** The text of each text block, with a star before the marked ones. */
function marked(editor: Editor): string[] {
  return [...editor.view.dom.querySelectorAll('p, pre, h1, h2, h3')].map(
    (block) => `${block.classList.contains(TABBED_CLASS) ? '*' : ''}${block.textContent}`,
  );
}

describe('the marks of text blocks with a tab', () => {
  afterEach(unmountLiveEditors);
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
    const doc = docWithBlocks(blocks);
    const view = mountLiveEditor(doc);
    change(view, doc);
    expect(marked(view)).toEqual(expected);
  });
});
