import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { liveExtensions } from './liveExtensions';

describe('web addresses in text that arrives through the binding', () => {
  let editor: Editor | undefined;
  afterEach(() => {
    editor?.destroy();
    document.body.replaceChildren();
  });

  function paragraph(text: string): Y.XmlElement {
    const element = new Y.XmlElement('paragraph');
    element.insert(0, [new Y.XmlText(text)]);
    return element;
  }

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

  const links = (editor: Editor) => editor.view.dom.querySelectorAll('a').length;
  const stored = (doc: Y.Doc) => doc.getXmlFragment('body').toString();

  it('are not made links on opening, nor written into the note by the next key', () => {
    const doc = new Y.Doc();
    doc.getXmlFragment('body').push([paragraph('see example.com'), paragraph('more')]);
    const before = stored(doc);
    const opened = mount(doc);
    expect(links(opened)).toBe(0);
    expect(stored(doc)).toBe(before);

    opened.commands.setTextSelection(opened.state.doc.content.size - 1);
    opened.commands.insertContent('!');
    expect(stored(doc)).not.toContain('link');
  });

  it('are not made links when another device sends them', () => {
    const doc = new Y.Doc();
    doc.getXmlFragment('body').push([paragraph('first')]);
    const opened = mount(doc);
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    other.getXmlFragment('body').push([paragraph('go to example.org ')]);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc)), REMOTE_ORIGIN);
    expect(opened.getText()).toContain('example.org');
    expect(links(opened)).toBe(0);
    expect(stored(doc)).not.toContain('link');
  });

  it('typed here still become links', () => {
    const doc = new Y.Doc();
    doc.getXmlFragment('body').push([paragraph('x')]);
    const opened = mount(doc);
    opened.commands.setTextSelection(opened.state.doc.content.size - 1);
    opened.commands.insertContent(' example.net ');
    expect(links(opened)).toBe(1);
  });
});
