import * as Y from 'yjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, json, type SentRequest } from '../../account/testing/fakeFetch';
import { openNoteDoc, releaseNoteDoc } from '../../docs/noteDocs';
import { sketchNote } from '../../library/testing/notes';
import { computePreview } from '../../model/preview';
import type { NoteRecord } from '../../model/records';
import { noteMap } from '../../store/workingSet';
import { toBase64 } from '../../sync/base64';
import { clearPage, openDialog, testKit, toastTexts } from '../testing/kit';
import { showHistory } from './historyDialog';

interface Content {
  title?: string;
  paragraphs?: string[];
  items?: { id: string; text: string; checked: boolean; indent: number }[];
}

function docOf({ title = '', paragraphs = [], items = [] }: Content): Y.Doc {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  doc.getXmlFragment('body').insert(
    0,
    paragraphs.map((line) => {
      const paragraph = new Y.XmlElement('paragraph');
      const text = new Y.XmlText();
      text.insert(0, line, line.startsWith('*') ? { bold: true } : {});
      paragraph.insert(0, [text]);
      return paragraph;
    }),
  );
  doc.getArray('items').insert(
    0,
    items.map((item) => new Y.Map(Object.entries(item))),
  );
  return doc;
}

const versionData = (content: Content) => toBase64(Y.encodeStateAsUpdate(docOf(content)));

/** A note in the map whose stored document holds the content. */
function noteWith(content: Content, role: NoteRecord['role'] = 'owner'): NoteRecord {
  const doc = docOf(content);
  const note = sketchNote({ id: 'n1', role, f: { colour: 'yellow' } });
  note.state = Y.encodeStateAsUpdate(doc);
  note.preview = computePreview(doc, note);
  return note;
}

const VERSIONS = [
  { id: 'v2', at: '2024-03-03T14:00:00Z' },
  { id: 'v1', at: '2024-03-02T09:05:00Z' },
];

/** Answers the list and each version from `versions`; a version may be held back or refused. */
function service(
  versions: Record<string, Content | (() => Promise<Response>)>,
  list: unknown = VERSIONS,
) {
  return fakeFetch((request: SentRequest) => {
    if (request.url.endsWith('/history')) return json(200, list);
    const id = decodeURIComponent(request.url.split('/').pop()!);
    const version = versions[id];
    if (typeof version === 'function') return version();
    return version
      ? json(200, { data: versionData(version) })
      : json(404, { error: "That version isn't here." });
  });
}

const list = () => openDialog().querySelector('.versions')!;
const preview = () => openDialog().querySelector('.version-preview')!;
const versionButtons = () => [...list().querySelectorAll<HTMLButtonElement>('.version')];
const putBackButton = () =>
  [...preview().querySelectorAll('button')].find((b) => b.textContent === 'Put this version back');

/** Confirms the question that putting back asks. */
async function confirmPutBack(answer: 'Put it back' | 'Cancel'): Promise<void> {
  await vi.waitFor(() => expect(document.querySelectorAll('dialog')).toHaveLength(2));
  [...openDialog().querySelectorAll('button')].find((b) => b.textContent === answer)!.click();
}

let kit: ReturnType<typeof testKit>;

beforeEach(() => {
  kit = testKit();
  noteMap.clear();
});

afterEach(() => {
  clearPage();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the list of versions', () => {
  it('titles the dialog after the note and lists one button per version, in the order received', async () => {
    service({});
    await showHistory(kit, noteWith({ title: 'Plans' }));
    expect(openDialog().querySelector('h2')?.textContent).toBe('Earlier versions of "Plans"');
    expect(openDialog().classList.contains('wide')).toBe(true);
    expect(versionButtons().map((b) => b.textContent)).toEqual([
      '3 Mar 2024, 14:00',
      '2 Mar 2024, 09:05',
    ]);
    expect(preview().textContent).toBe('Pick a version to see it.');
  });

  it.each([
    [
      'an empty list',
      () => service({}, []),
      true,
      'No earlier versions yet. A version is kept each day the note changes.',
    ],
    [
      'a refusal',
      () => fakeFetch(() => json(404, { error: "This note isn't here." })),
      true,
      "This note isn't here.",
    ],
    [
      'no connection',
      () => fakeFetch(() => Promise.reject(new TypeError('Failed to fetch'))),
      false,
      "You're offline. Earlier versions need a connection.",
    ],
  ])('shows a line for %s', async (_case, answer, online, line) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
    answer();
    await showHistory(kit, noteWith({ title: 'Plans' }));
    expect(list().textContent).toBe(line);
    expect(preview().textContent).toBe('Pick a version to see it.');
  });
});

describe('choosing a version', () => {
  it.each([
    [{ title: '', paragraphs: ['first line', 'second'] }, ['Untitled'], 'first line\nsecond', []],
    [
      {
        title: 'Shopping',
        items: [
          { id: 'a', text: 'milk', checked: false, indent: 0 },
          { id: 'b', text: 'eggs', checked: true, indent: 1 },
        ],
      },
      ['Shopping'],
      null,
      ['☐ milk', '☑ eggs'],
    ],
  ])('previews %o', async (content, heading, text, items) => {
    service({ v2: content });
    await showHistory(kit, noteWith({ title: 'Now' }));
    versionButtons()[0]!.click();
    await vi.waitFor(() => expect(putBackButton()).toBeDefined());
    expect([...preview().querySelectorAll('h3')].map((h) => h.textContent)).toEqual(heading);
    expect(preview().querySelector('.version-text')?.textContent ?? null).toBe(text);
    expect([...preview().querySelectorAll('li')].map((li) => li.textContent)).toEqual(items);
    expect(versionButtons().map((b) => b.classList.contains('on'))).toEqual([true, false]);
  });

  it('offers no putting back to a viewer', async () => {
    service({ v2: { title: 'Old' } });
    await showHistory(kit, noteWith({ title: 'Now' }, 'viewer'));
    versionButtons()[0]!.click();
    await vi.waitFor(() => expect(preview().querySelector('h3')?.textContent).toBe('Old'));
    expect(putBackButton()).toBeUndefined();
  });

  it('shows only the version chosen last when an earlier answer comes late', async () => {
    let release!: () => void;
    const late = new Promise<void>((resolve) => (release = resolve));
    service({
      v2: async () => {
        await late;
        return json(200, { data: versionData({ title: 'Second' }) });
      },
      v1: { title: 'First' },
    });
    await showHistory(kit, noteWith({ title: 'Now' }));
    versionButtons()[0]!.click();
    versionButtons()[1]!.click();
    await vi.waitFor(() => expect(preview().querySelector('h3')?.textContent).toBe('First'));
    release();
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(preview().querySelector('h3')?.textContent).toBe('First');
    expect(versionButtons().map((b) => b.classList.contains('on'))).toEqual([false, true]);
  });

  it.each([
    ['a refusal', () => Promise.resolve(json(404, { error: 'gone' }))],
    ['a document that does not decode', () => Promise.resolve(json(200, { data: '%%%' }))],
    ['an answer without one', () => Promise.resolve(json(200, {}))],
  ])(
    'after %s for the next choice, nothing of the version before stays on show',
    async (_case, answer) => {
      service({ v2: { title: 'Second' }, v1: answer });
      await showHistory(kit, noteWith({ title: 'Now' }));
      versionButtons()[0]!.click();
      await vi.waitFor(() => expect(putBackButton()).toBeDefined());
      versionButtons()[1]!.click();
      await vi.waitFor(() => expect(preview().textContent).toBe('Pick a version to see it.'));
      expect(putBackButton()).toBeUndefined();
      expect(versionButtons().some((b) => b.classList.contains('on'))).toBe(false);
    },
  );
});

describe('putting a version back', () => {
  const version: Content = {
    title: 'Old title',
    paragraphs: ['*bold start', 'plain'],
    items: [{ id: 'i1', text: 'kept item', checked: true, indent: 2 }],
  };

  it('replaces title, body and items in one local change, keeps the fields, closes and says so', async () => {
    service({ v2: version });
    const note = noteWith({
      title: 'New title',
      paragraphs: ['new text'],
      items: [{ id: 'x', text: 'new', checked: false, indent: 0 }],
    });
    const [dirty, fields] = [note.dirty, note.f];
    await showHistory(kit, note);
    versionButtons()[0]!.click();
    await vi.waitFor(() => expect(putBackButton()).toBeDefined());
    putBackButton()!.click();
    await confirmPutBack('Put it back');
    await vi.waitFor(() => expect(toastTexts()).toEqual(['Version put back']));
    expect(document.querySelector('dialog')).toBeNull();

    const doc = new Y.Doc();
    Y.applyUpdate(doc, note.state);
    expect(doc.getText('title').toString()).toBe('Old title');
    expect(doc.getXmlFragment('body').toString()).toBe(
      '<paragraph><bold>*bold start</bold></paragraph><paragraph>plain</paragraph>',
    );
    expect(
      doc
        .getArray<Y.Map<unknown>>('items')
        .toArray()
        .map((item) => item.toJSON()),
    ).toEqual([{ id: 'i1', text: 'kept item', checked: true, indent: 2 }]);
    expect(note.dirty).toBe(dirty + 1);
    expect(note.f).toBe(fields);
    expect(note.preview.title).toBe('Old title');
  });

  it('changes the open document in one transaction, so the editor shows it at once', async () => {
    service({ v2: version });
    const note = noteWith({ title: 'New title', paragraphs: ['new text'] });
    const open = openNoteDoc(note);
    const transactions: number[] = [];
    open.on('afterTransaction', () => transactions.push(1));
    try {
      await showHistory(kit, note);
      versionButtons()[0]!.click();
      await vi.waitFor(() => expect(putBackButton()).toBeDefined());
      putBackButton()!.click();
      await confirmPutBack('Put it back');
      await vi.waitFor(() => expect(open.getText('title').toString()).toBe('Old title'));
      expect(transactions).toHaveLength(1);
      expect(open.getXmlFragment('body').length).toBe(2);
    } finally {
      releaseNoteDoc(note.id);
    }
  });

  it('changes nothing when the question is cancelled', async () => {
    service({ v2: version });
    const note = noteWith({ title: 'New title' });
    const state = note.state;
    await showHistory(kit, note);
    versionButtons()[0]!.click();
    await vi.waitFor(() => expect(putBackButton()).toBeDefined());
    putBackButton()!.click();
    await confirmPutBack('Cancel');
    expect(note.state).toBe(state);
    expect(document.querySelectorAll('dialog')).toHaveLength(1);
  });
});

describe('putting back a version another client wrote', () => {
  /** A version whose one item holds the fields as given, as another client may write them. */
  function versionWithItem(fields: Record<string, unknown>): () => Promise<Response> {
    const doc = new Y.Doc();
    doc.getText('title').insert(0, 'Old list');
    doc.getArray('items').insert(0, [new Y.Map(Object.entries(fields))]);
    return async () => json(200, { data: toBase64(Y.encodeStateAsUpdate(doc)) });
  }

  async function putBackFirstVersion(note: NoteRecord): Promise<void> {
    await showHistory(kit, note);
    versionButtons()[0]!.click();
    await vi.waitFor(() => expect(putBackButton()).toBeDefined());
    putBackButton()!.click();
    await confirmPutBack('Put it back');
  }

  const storedItems = (note: NoteRecord) => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, note.state);
    return doc
      .getArray<Y.Map<unknown>>('items')
      .toArray()
      .map((item) => item.toJSON());
  };

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    [
      'a text held as a shared text',
      { id: 'a', text: new Y.Text('milk'), checked: true, indent: 1 },
      { id: 'a', text: 'milk', checked: true, indent: 1 },
    ],
    [
      'a tick and an indent held as texts',
      { id: 'b', text: 'eggs', checked: 'true', indent: '1' },
      { id: 'b', text: 'eggs', checked: false, indent: 1 },
    ],
    [
      'a tick held as a number and an indent that is no number',
      { id: 'c', text: 'tea', checked: 1, indent: 'deep' },
      { id: 'c', text: 'tea', checked: false, indent: 0 },
    ],
    [
      'an id held as a number and no text, tick or indent',
      { id: 7 },
      { id: '7', text: '', checked: false, indent: 0 },
    ],
  ])(
    'puts back an item with %s, as a copy of the note reads it',
    async (_case, fields, expected) => {
      service({ v2: versionWithItem(fields) });
      const note = noteWith({
        title: 'Now',
        items: [{ id: 'x', text: 'new', checked: false, indent: 0 }],
      });
      await putBackFirstVersion(note);
      await vi.waitFor(() => expect(toastTexts()).toEqual(['Version put back']));
      expect(storedItems(note)).toEqual([expected]);
    },
  );

  it('gives an item without an id one of its own', async () => {
    service({ v2: versionWithItem({ text: 'bread' }) });
    const note = noteWith({ title: 'Now' });
    await putBackFirstVersion(note);
    await vi.waitFor(() => expect(toastTexts()).toEqual(['Version put back']));
    const [item] = storedItems(note);
    expect(item).toMatchObject({ text: 'bread', checked: false, indent: 0 });
    expect(item!['id']).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('says so and keeps the dialog when the note cannot take the version', async () => {
    service({ v2: { title: 'Old title' } });
    const note = noteWith({ title: 'Now' });
    // A stored state that does not decode: the note cannot be changed.
    note.state = new Uint8Array([255, 255, 255, 255]);
    await putBackFirstVersion(note);
    await vi.waitFor(() =>
      expect(toastTexts()).toEqual([expect.stringMatching(/^Couldn't put the version back: ./)]),
    );
    expect(document.querySelectorAll('dialog')).toHaveLength(1);
    expect(putBackButton()).toBeDefined();
  });
});
