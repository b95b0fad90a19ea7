import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { displayTitle, isEmptyNote } from './display';
import { computePreview, emptyPreview } from './preview';
import type { NotePreview, NoteRecord } from './records';
import { normalise, searchTerms } from './search';
import { badObject, nestedLists, oddDocuments } from '../testing/oddNotes.mjs';

/** A body node: text, or an element with attributes and children. */
type Node = string | { el: string; attrs?: Record<string, unknown>; children?: Node[] };

const el = (name: string, ...children: Node[]): Node => ({ el: name, children });
const p = (text = ''): Node => el('paragraph', ...(text ? [text] : []));

function build(node: Node): Y.XmlElement | Y.XmlText {
  if (typeof node === 'string') return new Y.XmlText(node);
  const element = new Y.XmlElement(node.el);
  for (const [key, value] of Object.entries(node.attrs ?? {})) {
    element.setAttribute(key, value as string);
  }
  element.insert(0, (node.children ?? []).map(build));
  return element;
}

function docWith(body: Node[], title = '', items: Record<string, unknown>[] = []): Y.Doc {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  doc.getXmlFragment('body').insert(0, body.map(build));
  doc.getArray('items').insert(
    0,
    items.map((values) => {
      const map = new Y.Map<unknown>();
      for (const [key, value] of Object.entries(values)) map.set(key, value);
      return map;
    }),
  );
  return doc;
}

const textOf = (body: Node[]): string => computePreview(docWith(body)).text;

describe('body text', () => {
  it.each<[string, Node[], string]>([
    ['blank paragraphs collapse to one empty line', [p('a'), p(), p(), p('b')], 'a\n\nb'],
    ['one blank paragraph stays', [p('a'), p(), p('b')], 'a\n\nb'],
    ['leading and trailing blanks are trimmed', [p(), p('  a  '), p()], 'a'],
    [
      'a bullet list',
      [el('bulletList', el('listItem', p('one')), el('listItem', p('two')))],
      '• one\n• two',
    ],
    ['a numbered list gets bullets too', [el('orderedList', el('listItem', p('one')))], '• one'],
    [
      'a nested list is not indented',
      [el('bulletList', el('listItem', p('parent'), el('bulletList', el('listItem', p('child')))))],
      '• parent\n• child',
    ],
    [
      'a task list',
      [
        el(
          'taskList',
          { el: 'taskItem', attrs: { checked: true }, children: [p('done')] },
          { el: 'taskItem', attrs: { checked: false }, children: [p('to do')] },
          { el: 'taskItem', attrs: { checked: 'true' }, children: [p('text true')] },
          { el: 'taskItem', children: [p('no attribute')] },
        ),
      ],
      '☑ done\n☐ to do\n☑ text true\n☐ no attribute',
    ],
    [
      'a table reads cells with tabs, rows with line breaks, last ones trimmed',
      [
        el(
          'table',
          el('tableRow', el('tableHeader', p('a')), el('tableHeader', p('b'))),
          el('tableRow', el('tableCell', p('c')), el('tableCell', p('d'))),
        ),
      ],
      'a\tb\t\nc\td',
    ],
    ['a hard break', [el('paragraph', 'a', el('hardBreak'), 'b')], 'a\nb'],
    [
      'headings, code, quotes and rules',
      [
        el('heading', 'Title'),
        el('codeBlock', 'x = 1'),
        el('horizontalRule'),
        el('blockquote', p('quoted')),
      ],
      'Title\nx = 1\n\nquoted',
    ],
    [
      'unknown elements give their inner text',
      [el('mystery', 'in', el('other', 'side'))],
      'inside',
    ],
    [
      'attachments add nothing to the text',
      [p('before'), { el: 'attachment', attrs: { id: 'f', name: 'scan.pdf' } }, p('after')],
      'before\nafter',
    ],
  ])('%s', (_case, body, expected) => {
    expect(textOf(body)).toBe(expected);
  });

  it('takes the characters of formatted text and leaves out embeds', () => {
    const text = new Y.XmlText();
    text.insert(0, 'bold', { bold: true });
    text.insertEmbed(4, { image: 'x' });
    text.insert(5, ' plain');
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [text]);
    const doc = new Y.Doc();
    doc.getXmlFragment('body').insert(0, [paragraph]);
    expect(computePreview(doc).text).toBe('bold plain');
  });

  it('keeps 3,000 units in the preview but searches the whole body', () => {
    const words = Array.from({ length: 500 }, (_, i) => `w${String(i).padStart(7, '0')}`);
    const body = [p(words.join(' '))];
    const preview = computePreview(docWith(body));
    expect(words.join(' ').length).toBeGreaterThan(4000);
    expect(preview.text).toHaveLength(3000);
    // Word 450 starts at position 4,050.
    expect(preview.text).not.toContain(words[450]);
    expect(preview.search).toContain(words[450]);
  });
});

describe('items and files', () => {
  it('reads items with their fallbacks and keeps 200, searching all', () => {
    const items = [
      { text: 'milk', checked: true, indent: 1 },
      { id: 'no-values' },
      ...Array.from({ length: 248 }, (_, i) => ({ text: `item ${i + 3}`, checked: false })),
    ];
    const preview = computePreview(docWith([], '', items));
    expect(preview.items).toHaveLength(200);
    expect(preview.items.slice(0, 2)).toEqual([
      { text: 'milk', checked: true, indent: 1 },
      { text: '', checked: false, indent: 0 },
    ]);
    expect(preview.search).toContain('item 250');
  });

  it.each([
    [true, true],
    [false, false],
    ['true', false],
    ['false', false],
    [1, false],
    [{}, false],
    [null, false],
  ])('an item whose "checked" is %j counts as ticked: %s', (checked, ticked) => {
    const preview = computePreview(docWith([], '', [{ text: 'milk', checked }]));
    expect(preview.items[0]?.checked).toBe(ticked);
  });

  it('lists attachments in document order with empty fallbacks, nested ones included', () => {
    const body: Node[] = [
      { el: 'attachment', attrs: { id: 'f1', name: 'scan.pdf', mime: 'application/pdf' } },
      el('blockquote', { el: 'attachment', attrs: { id: 'f2' } }),
    ];
    expect(computePreview(docWith(body)).files).toEqual([
      { id: 'f1', name: 'scan.pdf', mime: 'application/pdf' },
      { id: 'f2', name: '', mime: '' },
    ]);
  });
});

describe('a document as it arrives in an update', () => {
  // An update holds only the parts that have content, so such a document lacks the others.
  it.each([
    ['a title and a body', docWith([p('first'), p('second')], 'Plans')],
    ['only items', docWith([], '', [{ text: 'milk', checked: true }])],
    ['only a title', docWith([], 'Plans')],
    ['nothing', new Y.Doc()],
  ])('with %s previews as the document it came from', (_case, doc) => {
    const arrived = new Y.Doc();
    Y.applyUpdate(arrived, Y.encodeStateAsUpdate(doc));
    expect(computePreview(arrived)).toEqual(computePreview(doc));
  });
});

describe('search text', () => {
  it('joins title, body, items, tags and file names, normalised', () => {
    const doc = docWith(
      [p('Crème'), { el: 'attachment', attrs: { id: 'f', name: 'Scan.PDF' } }],
      'Café',
      [{ text: 'Straße' }, { text: 'ﬁsh' }],
    );
    const note = { u: { tags: { v: ['Work', 'Home'], t: 1 } } } as unknown as NoteRecord;
    expect(computePreview(doc, note).search).toBe('cafe creme straße fish work home scan.pdf');
    expect(computePreview(doc).search).toBe('cafe creme straße fish  scan.pdf');
  });

  it.each([
    ['Café', 'cafe'],
    ['CAFÉ', 'cafe'],
    ['ﬁle', 'file'],
    ['naïve Ångström', 'naive angstrom'],
    ['x²', 'x2'],
  ])('normalise(%s) is %s', (text, expected) => {
    expect(normalise(text)).toBe(expected);
  });

  it('lower-cases by the rules of a Turkish user’s locale', async () => {
    const localeLower = String.prototype.toLocaleLowerCase;
    vi.spyOn(String.prototype, 'toLocaleLowerCase').mockImplementation(function (this: string) {
      return localeLower.call(this, 'tr');
    });
    vi.resetModules();
    const search = await import('./search');
    expect(search.normalise('DIŞ İÇ')).toBe('dıs ic');
    vi.restoreAllMocks();
  });

  it('splits a search at any Unicode white space', () => {
    expect(searchTerms('  Café\u00a0latte\u2003\tmilk\n')).toEqual(['cafe', 'latte', 'milk']);
    expect(searchTerms(' \u00a0 ')).toEqual([]);
  });
});

describe('display title and empty notes', () => {
  const note = (preview: Partial<NotePreview>): NoteRecord =>
    ({ preview: { ...emptyPreview(), ...preview } }) as NoteRecord;

  it.each<[string, Partial<NotePreview>, string, boolean]>([
    ['nothing at all', {}, 'Untitled note', true],
    [
      'only white space',
      { title: '  ', text: ' \n ', items: [{ text: ' ', checked: false, indent: 0 }] },
      '  ',
      true,
    ],
    ['a title', { title: 'Plans', text: 'first\nsecond' }, 'Plans', false],
    ['the first line of the text', { text: 'first\nsecond' }, 'first', false],
    [
      'an empty first line yields to the first item',
      { text: '', items: [{ text: 'milk', checked: false, indent: 0 }] },
      'milk',
      false,
    ],
    ['only an attachment', { files: [{ id: 'f', name: 'scan.pdf', mime: '' }] }, 'scan.pdf', false],
    ['an unnamed attachment', { files: [{ id: 'f', name: '', mime: '' }] }, 'Untitled note', false],
  ])('%s', (_case, preview, title, empty) => {
    expect(displayTitle(note(preview))).toBe(title);
    expect(isEmptyNote(note(preview))).toBe(empty);
  });
});

describe('documents another client wrote', () => {
  it.each(oddDocuments)('reads %s without failing', (_, { fill, reads }) => {
    const doc = new Y.Doc();
    fill(doc);
    // As a pulled note is read: from its update, in a document of its own.
    const pulled = new Y.Doc();
    Y.applyUpdate(pulled, Y.encodeStateAsUpdate(doc));
    const preview = computePreview(pulled, { u: { tags: { v: ['work', badObject()], t: 1 } } });
    if (reads.items) {
      expect(preview.items.map((item) => [item.text, item.checked])).toEqual(reads.items);
      for (const item of preview.items) expect(Number.isFinite(item.indent)).toBe(true);
    }
    if (reads.files) expect(preview.files.map((file) => file.name)).toEqual(reads.files);
    if (reads.text) expect(preview.text.startsWith(reads.text)).toBe(true);
    expect(preview.search).toContain('work');
  });

  it('reads every level of lists nested 10,000 deep', () => {
    const doc = new Y.Doc();
    nestedLists(doc, 10_000);
    const { text, search } = computePreview(doc);
    expect(text.split('\n').slice(0, 3)).toEqual(['• level 1', '• level 2', '• level 3']);
    expect(search).toContain('level 10000');
  });

  it('reads a root that another opener took as another type as empty', () => {
    const doc = new Y.Doc();
    doc.getMap('items');
    doc.getArray('body');
    doc.getText('title').insert(0, 'Kept');
    expect(computePreview(doc)).toMatchObject({ title: 'Kept', text: '', items: [] });
  });
});
