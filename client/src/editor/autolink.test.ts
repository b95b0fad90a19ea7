import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { docWithBlocks, mountLiveEditor, unmountLiveEditors } from './testing/liveEditor';

describe('web addresses in text that arrives through the binding', () => {
  afterEach(unmountLiveEditors);

  const links = (editor: Editor) => editor.view.dom.querySelectorAll('a').length;
  const stored = (doc: Y.Doc) => doc.getXmlFragment('body').toString();

  it('are not made links on opening, nor written into the note by the next key', () => {
    const doc = docWithBlocks([
      ['paragraph', 'see example.com'],
      ['paragraph', 'more'],
    ]);
    const before = stored(doc);
    const opened = mountLiveEditor(doc);
    expect(links(opened)).toBe(0);
    expect(stored(doc)).toBe(before);

    opened.commands.setTextSelection(opened.state.doc.content.size - 1);
    opened.commands.insertContent('!');
    expect(stored(doc)).not.toContain('link');
  });

  it('are not made links when another device sends them', () => {
    const doc = docWithBlocks([['paragraph', 'first']]);
    const opened = mountLiveEditor(doc);
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    const arriving = new Y.XmlElement('paragraph');
    arriving.insert(0, [new Y.XmlText('go to example.org ')]);
    other.getXmlFragment('body').push([arriving]);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc)), REMOTE_ORIGIN);
    expect(opened.getText()).toContain('example.org');
    expect(links(opened)).toBe(0);
    expect(stored(doc)).not.toContain('link');
  });

  it('typed here still become links', () => {
    const doc = docWithBlocks([['paragraph', 'x']]);
    const opened = mountLiveEditor(doc);
    opened.commands.setTextSelection(opened.state.doc.content.size - 1);
    opened.commands.insertContent(' example.net ');
    expect(links(opened)).toBe(1);
  });
});
