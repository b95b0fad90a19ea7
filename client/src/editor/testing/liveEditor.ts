/** Live editors on a note's body for tests, mounted in the page as the editor panel mounts one. */
import { Editor } from '@tiptap/core';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { liveBody } from '../liveExtensions';

const mounted: Editor[] = [];

export function mountLiveEditor(doc: Y.Doc, onUnknownNames?: () => void): Editor {
  const element = document.createElement('div');
  document.body.append(element);
  const live = liveBody(
    doc.getXmlFragment('body'),
    new Awareness(doc),
    { name: 'Me', color: '#266BD9' },
    onUnknownNames,
  );
  const editor = new Editor({
    element,
    editable: live.editable,
    ...(live.content ? { content: live.content } : {}),
    extensions: live.extensions,
  });
  mounted.push(editor);
  return editor;
}

/** Destroys every editor mounted since the last call and empties the page. */
export function unmountLiveEditors(): void {
  for (const editor of mounted.splice(0)) editor.destroy();
  document.body.replaceChildren();
}

/** A note document whose body holds text blocks, each a node name and its text. */
export function docWithBlocks(blocks: readonly (readonly [string, string])[]): Y.Doc {
  const doc = new Y.Doc();
  const body = doc.getXmlFragment('body');
  for (const [name, text] of blocks) {
    const block = new Y.XmlElement(name);
    block.insert(0, [new Y.XmlText(text)]);
    body.push([block]);
  }
  return doc;
}
