// Node's own Blob, which structured cloning keeps whole as a web view does.
// @vitest-environment node
import * as Y from 'yjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch } from '../account/testing/fakeFetch';
import { changeNote } from '../docs/noteDocs';
import { fileBlob } from '../files/attachmentStore';
import { createNote } from '../model/create';
import { deleteNoteLocally } from '../model/deleteNote';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { allFiles, getFile, putFile } from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { closeClient, docOf, freshClient, ME } from '../sync/testing/fixture';
import { removeTicked, untickAll } from './checklistEdits';
import { convertNoteKind } from './convertKind';
import { copyNote, FILES_NOT_COPIED } from './copyNote';

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  await freshClient();
  // Nothing is on the service in these tests: every download fails as if offline.
  fakeFetch(() => Promise.reject(new TypeError('Failed to fetch')));
});
afterEach(async () => {
  await closeClient();
  vi.useRealTimers();
});

type Block =
  ['p' | 'h' | 'code', string] | ['bullets' | 'tasks', [string, boolean?][]] | ['file', string];

function text(value: string, bold = false): Y.XmlText {
  const node = new Y.XmlText();
  node.insert(0, value, bold ? { bold: true } : {});
  return node;
}

/** A body element; "\n" in a paragraph's text is a hard break, "*x*" a bold run. */
function element(block: Block): Y.XmlElement {
  const [kind, content] = block;
  if (kind === 'file') {
    const file = new Y.XmlElement('attachment');
    file.setAttribute('id', content);
    file.setAttribute('name', `${content}.png`);
    file.setAttribute('mime', 'image/png');
    return file;
  }
  if (kind === 'bullets' || kind === 'tasks') {
    const list = new Y.XmlElement(kind === 'tasks' ? 'taskList' : 'bulletList');
    list.insert(
      0,
      content.map(([line, ticked]) => {
        const item = new Y.XmlElement(kind === 'tasks' ? 'taskItem' : 'listItem');
        if (kind === 'tasks') item.setAttribute('checked', ticked ? 'true' : 'false');
        item.insert(0, [element(['p', line])]);
        return item;
      }),
    );
    return list;
  }
  const name = { p: 'paragraph', h: 'heading', code: 'codeBlock' }[kind];
  const made = new Y.XmlElement(name);
  const pieces: (Y.XmlText | Y.XmlElement)[] = [];
  const lines = content as string;
  lines.split('\n').forEach((line, index) => {
    if (index > 0) pieces.push(new Y.XmlElement('hardBreak'));
    const bold = /^\*(.*)\*$/.exec(line);
    pieces.push(bold ? text(bold[1]!, true) : text(line));
  });
  // A code block's lines are one text, not hard breaks.
  made.insert(0, kind === 'code' ? [text(lines)] : pieces);
  return made;
}

interface Content {
  title?: string;
  body?: Block[];
  items?: { text: string; checked?: boolean; indent?: number }[];
}

function fill(doc: Y.Doc, content: Content): void {
  doc.getText('title').insert(0, content.title ?? '');
  doc.getXmlFragment('body').insert(0, (content.body ?? []).map(element));
  doc.getArray('items').push(
    (content.items ?? []).map((item) => {
      const map = new Y.Map<unknown>();
      map.set('id', crypto.randomUUID());
      map.set('text', item.text);
      map.set('checked', item.checked ?? false);
      map.set('indent', item.indent ?? 0);
      return map;
    }),
  );
}

const noteWith = (content: Content, kind = 'note'): NoteRecord =>
  createNote({ kind, init: (doc) => fill(doc, content) });

/** The body as names and texts, attributes that matter included, for comparing. */
function outline(node: Y.XmlFragment | Y.XmlElement): unknown[] {
  return node.toArray().map((child) => {
    if (child instanceof Y.XmlText) return child.toString().replace(/<[^>]+>/g, '');
    const element = child as Y.XmlElement;
    const label =
      element.nodeName === 'attachment'
        ? `attachment ${String(element.getAttribute('id'))}`
        : element.nodeName === 'taskItem'
          ? `taskItem ${String(element.getAttribute('checked'))}`
          : element.nodeName;
    return [label, ...outline(element)];
  });
}

const itemsOf = (note: NoteRecord) =>
  docOf(note.state)
    .getArray<Y.Map<unknown>>('items')
    .toArray()
    .map((item) => [item.get('text'), item.get('checked'), item.get('indent')]);

const bodyOf = (note: NoteRecord) => outline(docOf(note.state).getXmlFragment('body'));

describe('convertNoteKind', () => {
  it('turns a checklist into a note and back, keeping every item, tick and attachment', () => {
    const note = noteWith(
      {
        items: [
          { text: 'milk' },
          { text: 'eggs', checked: true },
          { text: 'free range', indent: 1 },
        ],
        body: [['file', 'pic']],
      },
      'list',
    );

    convertNoteKind(note);
    expect(fieldValue(note.f, 'kind')).toBe('note');
    expect(itemsOf(note)).toEqual([]);
    expect(bodyOf(note)).toEqual([
      [
        'taskList',
        ['taskItem false', ['paragraph', 'milk']],
        ['taskItem true', ['paragraph', 'eggs']],
        ['taskItem false', ['paragraph', 'free range']],
      ],
      ['attachment pic'],
    ]);

    convertNoteKind(note);
    expect(fieldValue(note.f, 'kind')).toBe('list');
    expect(itemsOf(note)).toEqual([
      ['milk', false, 0],
      ['eggs', true, 0],
      ['free range', false, 0],
    ]);
    expect(bodyOf(note)).toEqual([['attachment pic']]);
  });

  it.each<[string, Block[], [string, boolean][], unknown[]]>([
    [
      'a heading, two bullets, a code block with a blank line and an attachment',
      [
        ['h', 'Trip'],
        ['bullets', [['passport'], ['*tickets*']]],
        ['code', 'ls\n  \ncd /tmp'],
        ['file', 'map'],
      ],
      [
        ['Trip', false],
        ['passport', false],
        ['tickets', false],
        ['ls', false],
        ['cd /tmp', false],
      ],
      [['attachment map']],
    ],
    [
      'a hard break between two words',
      [['p', 'one\ntwo']],
      [
        ['one', false],
        ['two', false],
      ],
      [],
    ],
    [
      'a task list whose ticks are texts',
      [['tasks', [['done', true], ['open']]]],
      [
        ['done', true],
        ['open', false],
      ],
      [],
    ],
    [
      'blank paragraphs only',
      [
        ['p', '   '],
        ['p', ''],
      ],
      [],
      [],
    ],
  ])('turns %s into items', (_, body, items, kept) => {
    const note = noteWith({ body });
    convertNoteKind(note);
    expect(itemsOf(note)).toEqual(items.map(([t, checked]) => [t, checked, 0]));
    expect(bodyOf(note)).toEqual(kept);
    expect(fieldValue(note.f, 'kind')).toBe('list');
  });

  it('keeps the items a rich-text note already held, the new ones after them', () => {
    const note = noteWith({ items: [{ text: 'old' }], body: [['p', 'new']] });
    convertNoteKind(note);
    expect(itemsOf(note)).toEqual([
      ['old', false, 0],
      ['new', false, 0],
    ]);
  });
});

describe('checklist edits', () => {
  const ticks = [
    { text: 'a', checked: true },
    { text: 'b' },
    { text: 'c', checked: true },
    { text: 'd', checked: true },
  ];

  it('unticks every item in one change', () => {
    const note = noteWith({ items: ticks }, 'list');
    const dirty = note.dirty;
    untickAll(note);
    expect(itemsOf(note).map(([t, checked]) => [t, checked])).toEqual([
      ['a', false],
      ['b', false],
      ['c', false],
      ['d', false],
    ]);
    expect(note.dirty).toBe(dirty + 1);
  });

  it('removes every ticked item, neighbours included, and keeps the others in order', () => {
    const note = noteWith({ items: ticks }, 'list');
    removeTicked(note);
    expect(itemsOf(note)).toEqual([['b', false, 0]]);
  });
});

async function storedImage(noteId: string, id: string, contents: string): Promise<void> {
  await putFile({
    id,
    noteId,
    name: `${id}.png`,
    mime: 'image/png',
    size: contents.length,
    blob: new Blob([contents], { type: 'image/png' }),
    uploaded: true,
    created: 1,
  });
}

const titleOf = (note: NoteRecord) => docOf(note.state).getText('title').toString();

describe('copyNote', () => {
  it('makes an independent copy with files of its own', async () => {
    const original = noteWith({
      title: 'Garden',
      body: [
        ['p', 'Roses'],
        ['file', 'photo'],
        ['file', 'photo'],
      ],
      items: [{ text: 'water', checked: true, indent: 2 }],
    });
    await storedImage(original.id, 'photo', 'rose-bytes');

    const copy = await copyNote(original);
    expect(titleOf(copy)).toBe('Garden (copy)');
    const [first, second] = docOf(copy.state)
      .getXmlFragment('body')
      .toArray()
      .filter((node) => node instanceof Y.XmlElement && node.nodeName === 'attachment')
      .map((node) => String((node as Y.XmlElement).getAttribute('id')));
    expect(first).not.toBe('photo');
    // One file named twice stays one file in the copy.
    expect(second).toBe(first);
    expect(await getFile(first!)).toMatchObject({
      noteId: copy.id,
      name: 'photo.png',
      mime: 'image/png',
      uploaded: false,
    });
    expect(itemsOf(copy)).toEqual([['water', true, 2]]);

    // Editing one leaves the other.
    changeNote(copy, (doc) => doc.getText('title').insert(0, 'My '));
    expect(titleOf(original)).toBe('Garden');
    expect(titleOf(copy)).toBe('My Garden (copy)');

    // Deleting the original takes its files, not the copy's.
    await deleteNoteLocally(original.id);
    expect(await getFile('photo')).toBeUndefined();
    expect(await (await fileBlob(first!))?.text()).toBe('rose-bytes');
  });

  it.each<[string, Content, string]>([
    ['a note without a title', { body: [['p', 'Call Ann\nabout Sunday']] }, 'Call Ann (copy)'],
    ['an empty note', {}, 'Untitled note (copy)'],
  ])('titles the copy of %s by its display title', async (_, content, title) => {
    expect(titleOf(await copyNote(noteWith(content)))).toBe(title);
  });

  it('keeps kind, colour and tags; the notebook only for the owner; nothing else', async () => {
    const own = createNote({
      kind: 'list',
      colour: 'teal',
      notebook: 'work',
      tags: ['a', 'b'],
      pinned: true,
      archived: true,
    });
    const copy = await copyNote(own);
    expect(
      [copy.f, copy.u].map((map) =>
        Object.fromEntries(Object.entries(map).map(([k, r]) => [k, r.v])),
      ),
    ).toEqual([
      { kind: 'list', colour: 'teal', notebook: 'work', binned: false },
      { pinned: false, archived: false, tags: ['a', 'b'] },
    ]);
    expect(copy.owner).toBe(ME.sub);
    expect(copy.known).toBe(false);

    const shared = createNote({ notebook: 'theirs' });
    shared.owner = 'someone-else';
    shared.role = 'editor';
    expect(fieldValue((await copyNote(shared)).f, 'notebook')).toBeNull();
  });

  it('refuses and leaves nothing behind when a file cannot be had', async () => {
    const original = noteWith({ title: 'Scan', body: [['file', 'elsewhere']] });
    await expect(copyNote(original)).rejects.toThrow(FILES_NOT_COPIED);
    expect([...noteMap.keys()]).toEqual([original.id]);
    expect(await allFiles()).toEqual([]);
  });
});
