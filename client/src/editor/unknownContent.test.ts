/**
 * Opening a note whose shared body holds what the note schema does not know, in a real live
 * editor bound to the body: nothing of it may be deleted or changed, by opening or by typing
 * elsewhere, since the deletion would reach every device and collaborator.
 */
import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { docWithBody, element, runs, text } from './testing/peerBody';
import type { BodyNode } from './testing/peerBody';
import { mountLiveEditor, unmountLiveEditors } from './testing/liveEditor';
import { UNKNOWN_CLASS } from './unknownContent';

vi.mock('../files', async () => (await import('../io/testing/fakeFiles')).fakeFilesModule);

afterEach(unmountLiveEditors);

/** The body with a paragraph before and after the peer's content. */
function noteWith(peer: () => BodyNode[]): Y.Doc {
  return docWithBody([
    element('paragraph', [text('Before')]),
    ...peer(),
    element('paragraph', [text('After')]),
  ]);
}

/** Everything the body holds, names, attributes and formatting included, as one text. */
function contentOf(body: Y.XmlFragment): string {
  const write = (node: unknown): unknown =>
    node instanceof Y.XmlText
      ? { text: node.toDelta() }
      : node instanceof Y.XmlElement
        ? { name: node.nodeName, attrs: node.getAttributes(), children: node.toArray().map(write) }
        : String(node);
  return JSON.stringify(body.toArray().map(write));
}

/** What the changes since `before` deleted from the document, as a count of deleted ranges. */
function deletedSince(doc: Y.Doc, before: Uint8Array): number {
  const { ds } = Y.decodeUpdate(Y.encodeStateAsUpdate(doc, before));
  let ranges = 0;
  for (const deletions of ds.clients.values()) ranges += deletions.length;
  return ranges;
}

/** A note open in an editor, then another device's change that puts `node` after "Before". */
function openThenReceive(node: BodyNode) {
  const doc = noteWith(() => []);
  const remounts = vi.fn();
  const editor = mountLiveEditor(doc, remounts);
  const peer = new Y.Doc();
  Y.applyUpdate(peer, Y.encodeStateAsUpdate(doc));
  const sent = Y.encodeStateVector(peer);
  peer.getXmlFragment('body').insert(1, [node]);
  // Taken in as any change from elsewhere is, without the editor's binding failing it.
  Y.applyUpdate(doc, Y.encodeStateAsUpdate(peer, sent));
  return { doc, body: doc.getXmlFragment('body'), editor, remounts };
}

function typeAtEnd(editor: Editor, typed: string): void {
  editor.chain().focus('end').insertContent(typed).run();
}

/** The body as it was, with " typed" at the end of its last paragraph. */
function withTyped(before: string): string {
  const at = before.lastIndexOf('"insert":"After"');
  return `${before.slice(0, at)}"insert":"After typed"${before.slice(at + '"insert":"After"'.length)}`;
}

const peerContent: [string, () => BodyNode[], string][] = [
  [
    'a block holding text, with attributes of any kind',
    () => [
      element('callout', [text('Mind the step')], { tone: 'warning', level: 2, meta: { by: 'x' } }),
    ],
    'Mind the step',
  ],
  ['an empty block', () => [element('embed', [], { src: 'https://example.test/v' })], ''],
  [
    'a block holding paragraphs and a list',
    () => [
      element('columns', [
        element('paragraph', [text('Left')]),
        element('bulletList', [element('listItem', [element('paragraph', [text('Item')])])]),
      ]),
    ],
    'Left\nItem',
  ],
  [
    'one unknown block inside another',
    () => [element('details', [element('detailsSummary', [text('Sum')]), element('paragraph')])],
    'Sum',
  ],
  [
    'an inline element inside a paragraph',
    () => [
      element('paragraph', [
        text('Ask '),
        element('mention', [text('Ann')], { id: 'u1' }),
        text(' now'),
      ]),
    ],
    'Ann',
  ],
  [
    'an inline leaf inside a paragraph',
    () => [element('paragraph', [text('Good '), element('emoji', [], { name: 'smile' })])],
    '',
  ],
  [
    'an inline element holding only another unknown element',
    () => [
      element('paragraph', [
        text('Tagged '),
        element('tag', [element('tagIcon', [], { glyph: '#' })], { id: 't1' }),
      ]),
    ],
    '',
  ],
  [
    'a table cell holding an unknown block',
    () => [
      element('table', [
        element('tableRow', [element('tableCell', [element('callout', [text('In a cell')])])]),
      ]),
    ],
    'In a cell',
  ],
  [
    'a text run with an unknown mark beside a known one',
    () => [
      element('paragraph', [runs(['plain '], ['noted', { comment: { id: 'c1' }, bold: {} }])]),
    ],
    '',
  ],
  [
    'a mark stored under a hashed name, as marks that overlap themselves are',
    () => [
      element('paragraph', [
        text('twice', { 'comment--AbCd1234': { id: 'c1' }, 'comment--Zz9+/=00': { id: 'c2' } }),
      ]),
    ],
    '',
  ],
];

describe('a live editor on a body with content the schema does not know', () => {
  it.each(peerContent)(
    'keeps %s in the shared body when opened and while typing elsewhere',
    (_case, peer, shown) => {
      const doc = noteWith(peer);
      const body = doc.getXmlFragment('body');
      const before = contentOf(body);
      const opened = Y.encodeStateVector(doc);

      const editor = mountLiveEditor(doc);
      expect(contentOf(body)).toBe(before);
      expect(Y.encodeStateVector(doc)).toEqual(opened);
      if (shown) {
        const views = [...editor.view.dom.querySelectorAll(`.${UNKNOWN_CLASS}`)];
        expect(views.map((view) => view.textContent?.trim())).toContain(shown);
        for (const view of views) expect(view.getAttribute('contenteditable')).toBe('false');
      }

      typeAtEnd(editor, ' typed');
      expect(editor.isEditable).toBe(true);
      expect(contentOf(body)).toBe(withTyped(before));
      expect(deletedSince(doc, opened)).toBe(0);
    },
  );

  it('keeps typing in the paragraph of an unknown mark from changing that mark', () => {
    const doc = docWithBody([
      element('paragraph', [runs(['see '], ['this', { comment: { id: 'c1' } }], [' end'])]),
    ]);
    const body = doc.getXmlFragment('body');
    const opened = Y.encodeStateVector(doc);
    const editor = mountLiveEditor(doc);
    typeAtEnd(editor, '!');
    expect(
      (body.get(0) as Y.XmlElement).toArray().map((run) => (run as Y.XmlText).toDelta()),
    ).toEqual([
      [
        { insert: 'see ' },
        { insert: 'this', attributes: { comment: { id: 'c1' } } },
        { insert: ' end!' },
      ],
    ]);
    expect(deletedSince(doc, opened)).toBe(0);
  });

  it.each<[string, () => BodyNode[]]>([
    ['named like a group of the schema', () => [element('block', [text('Grouped')])]],
    [
      'used both inline and as a block',
      () => [
        element('chip', [text('Block chip')]),
        element('paragraph', [text('a '), element('chip', [text('inline chip')])]),
      ],
    ],
  ])('shows an element %s read-only and deletes nothing', (_case, peer) => {
    const doc = noteWith(peer);
    const body = doc.getXmlFragment('body');
    const before = contentOf(body);
    const opened = Y.encodeStateVector(doc);
    const editor = mountLiveEditor(doc);
    expect(editor.isEditable).toBe(false);
    expect(editor.view.dom.textContent).toContain('After');
    typeAtEnd(editor, ' typed');
    expect(contentOf(body)).toBe(before);
    expect(Y.encodeStateVector(doc)).toEqual(opened);
  });

  it('keeps what another device adds while the note is open, and a new editor shows it', () => {
    const { body, editor, remounts, doc } = openThenReceive(
      element('callout', [text('From afar')], { tone: 'info' }),
    );
    const before = contentOf(body);
    expect(before).toContain('From afar');
    expect(remounts).toHaveBeenCalledTimes(1);
    expect(editor.isEditable).toBe(false);

    const again = mountLiveEditor(doc);
    editor.destroy();
    expect(again.view.dom.querySelector(`.${UNKNOWN_CLASS}`)?.textContent).toBe('From afar');
    typeAtEnd(again, ' typed');
    expect(contentOf(body)).toBe(withTyped(before));
  });

  it('opens a body that holds text straight in it, read-only and unchanged', () => {
    const doc = docWithBody([
      text('Loose words'),
      element('paragraph', [text('Kept')]),
      element('callout', [text('Inside')]),
    ]);
    const body = doc.getXmlFragment('body');
    const before = contentOf(body);
    const opened = Y.encodeStateVector(doc);
    const editor = mountLiveEditor(doc);
    expect(editor.isEditable).toBe(false);
    expect(editor.view.dom.textContent).toBe('Loose wordsKeptInside');
    typeAtEnd(editor, ' typed');
    expect(contentOf(body)).toBe(before);
    expect(Y.encodeStateVector(doc)).toEqual(opened);
  });

  it('keeps text another device puts straight into the body while the note is open', () => {
    const { body, editor, remounts, doc } = openThenReceive(text('Loose words'));
    expect(remounts).toHaveBeenCalledTimes(1);

    const before = contentOf(body);
    expect(before).toContain('Loose words');
    // The editor that was open writes nothing more, typed or not.
    expect(editor.isEditable).toBe(false);
    typeAtEnd(editor, ' typed');
    editor.commands.setTextSelection(1);
    expect(contentOf(body)).toBe(before);
    const again = mountLiveEditor(doc);
    expect(again.isEditable).toBe(false);
    expect(again.view.dom.textContent).toBe('BeforeLoose wordsAfter');
    expect(contentOf(body)).toBe(before);
  });
});
