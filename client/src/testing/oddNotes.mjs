/**
 * Notes as a broken, older, newer or hostile client could write them: field values of the
 * wrong type, and documents of odd shapes. Shared by the unit tests and the browser tests, which
 * push them from another device.
 */
import * as Y from 'yjs';

/** A value the service stores that turns into no text, number or date. */
export const badObject = () => JSON.parse('{"toString":0,"valueOf":0}');

const SOON = '2031-01-01T08:00:00.000Z';

/**
 * Field values per case: shared fields `f` and per-user fields `u`, laid over a plain note's,
 * with what the note must read as: `kind`, `colour`, `tags`, `reminder` (null, or its time).
 */
export const oddFields = [
  ['kind', { f: { kind: badObject() }, reads: { kind: 'note' } }],
  ['kind of a newer client', { f: { kind: 'drawing' }, reads: { kind: 'note' } }],
  ['colour', { f: { colour: badObject() }, reads: { colour: 'default' } }],
  ['colour a number', { f: { colour: 7 }, reads: { colour: 'default' } }],
  [
    'reminder.at',
    { f: { reminder: { at: badObject(), repeat: 'none' } }, reads: { reminder: '' } },
  ],
  [
    'reminder.repeat',
    { f: { reminder: { at: SOON, repeat: badObject() } }, reads: { reminder: SOON } },
  ],
  ['reminder', { f: { reminder: badObject() }, reads: { reminder: '' } }],
  ['notebook', { f: { notebook: badObject() }, reads: {} }],
  ['binned', { f: { binned: 'yes' }, reads: {} }],
  [
    'tags holding a bad object',
    { u: { tags: ['work', badObject(), 5] }, reads: { tags: ['work'] } },
  ],
  ['tags', { u: { tags: badObject() }, reads: { tags: [] } }],
  ['pinned', { u: { pinned: badObject() }, reads: {} }],
];

function item(values) {
  const map = new Y.Map();
  for (const [key, value] of Object.entries(values)) map.set(key, value);
  return map;
}

const plainItem = (text, id = `id-${text}`) => item({ id, text, checked: false, indent: 0 });

function paragraph(text) {
  const element = new Y.XmlElement('paragraph');
  element.insert(0, [new Y.XmlText(text)]);
  return element;
}

/** Bullet lists nested `depth` levels, each item a paragraph "level n"; built without recursion. */
export function nestedLists(doc, depth) {
  doc.transact(() => {
    let parent = doc.getXmlFragment('body');
    for (let level = 1; level <= depth; level++) {
      const list = new Y.XmlElement('bulletList');
      parent.insert(parent.length, [list]);
      const listItem = new Y.XmlElement('listItem');
      list.insert(0, [listItem]);
      listItem.insert(0, [paragraph(`level ${level}`)]);
      parent = listItem;
    }
  });
}

/**
 * Documents per case: `kind` of the note, `fill` writing the document, and what the preview
 * must read: `items` as [text, checked] pairs, `files` names, `text` the start of its text.
 */
export const oddDocuments = [
  [
    'an item whose text and indent are bad objects',
    {
      kind: 'list',
      fill: (doc) =>
        doc
          .getArray('items')
          .push([
            item({ id: 'a', text: badObject(), checked: false, indent: badObject() }),
            plainItem('milk'),
          ]),
      reads: {
        items: [
          ['', false],
          ['milk', false],
        ],
      },
    },
  ],
  [
    'items whose ticks another client wrote as other values',
    {
      kind: 'list',
      fill: (doc) =>
        doc
          .getArray('items')
          .push(
            ['yes', 1, 'true', {}, true].map((checked, index) =>
              item({ id: `c${index}`, text: `t${index}`, checked, indent: 0 }),
            ),
          ),
      reads: {
        items: [
          ['t0', false],
          ['t1', false],
          ['t2', false],
          ['t3', false],
          ['t4', true],
        ],
      },
    },
  ],
  [
    'items without ids',
    {
      kind: 'list',
      fill: (doc) =>
        doc
          .getArray('items')
          .push([
            item({ text: 'first', checked: false, indent: 0 }),
            item({ text: 'second', checked: false, indent: 0 }),
          ]),
      reads: {
        items: [
          ['first', false],
          ['second', false],
        ],
      },
    },
  ],
  [
    'two items under one id',
    {
      kind: 'list',
      fill: (doc) => doc.getArray('items').push([plainItem('one', 'x'), plainItem('two', 'x')]),
      reads: {
        items: [
          ['one', false],
          ['two', false],
        ],
      },
    },
  ],
  [
    'checklist entries that are not maps',
    {
      kind: 'list',
      fill: (doc) =>
        doc.getArray('items').push(['loose', 5, null, new Y.Array(), plainItem('kept')]),
      reads: { items: [['kept', false]] },
    },
  ],
  [
    'an item text held as a shared text',
    {
      kind: 'list',
      fill: (doc) => {
        const text = new Y.Text();
        doc.getArray('items').push([item({ id: 's', text, checked: false, indent: 0 })]);
        text.insert(0, 'shared');
      },
      reads: { items: [['shared', false]] },
    },
  ],
  [
    'an attachment whose id and name are bad objects',
    {
      kind: 'note',
      fill: (doc) => {
        const attachment = new Y.XmlElement('attachment');
        doc.getXmlFragment('body').push([paragraph('see file'), attachment]);
        attachment.setAttribute('id', badObject());
        attachment.setAttribute('name', badObject());
        attachment.setAttribute('mime', 5);
      },
      reads: { files: [''], text: 'see file' },
    },
  ],
  [
    'lists nested 10,000 deep',
    {
      kind: 'note',
      fill: (doc) => nestedLists(doc, 10_000),
      reads: { text: '• level 1\n• level 2\n' },
      deep: true,
    },
  ],
  [
    'a title held as a list',
    {
      kind: 'note',
      fill: (doc) => {
        doc.getArray('title').push(['not', 'a', 'text']);
        doc.getXmlFragment('body').push([paragraph('body text')]);
      },
      reads: { text: 'body text' },
    },
  ],
];
