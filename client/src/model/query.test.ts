import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { noteMap, notebookMap } from '../store/workingSet';
import {
  allTags,
  listNotebooks,
  narrowAnswer,
  queryNotes,
  splitPinned,
  type ViewSpec,
} from './query';
import type { NoteRecord, NotebookRecord, RegisterMap } from './records';
import { NOTICES_KEPT, notifyChange } from './changes';
import { normalise } from './search';
import { setNoteField, setUserField } from './setters';
import { withSeed } from '../testing/seededRandom.mjs';
import { setCurrentUser } from './user';

interface Fixture {
  binned?: boolean;
  archived?: boolean;
  pinned?: boolean;
  reminder?: string | null;
  notebook?: string;
  tags?: string[];
  owner?: string;
  people?: number;
  edited?: number;
  text?: string;
}

function note(id: string, fixture: Fixture = {}): NoteRecord {
  const f: RegisterMap = {
    binned: { v: fixture.binned ?? false, t: 1 },
    notebook: { v: fixture.notebook ?? null, t: 1 },
    ...(fixture.reminder !== undefined
      ? { reminder: { v: fixture.reminder && { at: fixture.reminder, repeat: 'none' }, t: 1 } }
      : {}),
  };
  const u: RegisterMap = {
    archived: { v: fixture.archived ?? false, t: 1 },
    pinned: { v: fixture.pinned ?? false, t: 1 },
    tags: { v: fixture.tags ?? [], t: 1 },
  };
  const text = fixture.text ?? `common ${id}`;
  return {
    id,
    owner: fixture.owner ?? 'me',
    role: 'owner',
    created: 0,
    edited: fixture.edited ?? 0,
    f,
    u,
    pf: {},
    pu: {},
    state: new Uint8Array([0, 0]),
    acked: new Uint8Array([0]),
    dirty: 0,
    preview: { title: '', text, items: [], files: [], search: normalise(text) },
    people: Array.from({ length: fixture.people ?? 0 }, (_, i) => ({
      sub: `p${i}`,
      name: '',
      email: '',
      role: 'editor' as const,
      me: false,
    })),
    bytes: 0,
    known: true,
  };
}

function fill(notes: NoteRecord[]): void {
  noteMap.clear();
  for (const record of notes) noteMap.set(record.id, record);
}

const ids = (found: NoteRecord[]): string[] => found.map((record) => record.id);

beforeEach(() => setCurrentUser({ sub: 'me', name: '', email: '', email_verified: true }));
afterEach(() => {
  noteMap.clear();
  notebookMap.clear();
});

describe('queryNotes views', () => {
  const fixture = [
    note('plain'),
    note('archived', { archived: true }),
    note('binned', { binned: true }),
    note('binned-archived', { binned: true, archived: true }),
    note('reminder', { reminder: '2024-01-01T00:00:00.000Z' }),
    note('reminder-null', { reminder: null }),
    note('in-notebook', { notebook: 'nb1' }),
    note('tagged', { tags: ['work', 'home'] }),
    note('tag-prefix', { tags: ['workshop'] }),
    note('theirs', { owner: 'them' }),
    note('mine-shared', { people: 1 }),
    note('binned-tagged', { binned: true, tags: ['work'] }),
  ];
  const all = fixture.map((record) => record.id);
  const without = (...out: string[]): string[] => all.filter((id) => !out.includes(id));
  const inBin = ['binned', 'binned-archived', 'binned-tagged'];

  it.each<[string, ViewSpec, string[], string[]]>([
    // [case, view, without search, with a search that every note matches]
    ['notes', { kind: 'notes' }, without(...inBin, 'archived'), without(...inBin)],
    ['reminders', { kind: 'reminders' }, ['reminder'], ['reminder']],
    ['notebook', { kind: 'notebook', id: 'nb1' }, ['in-notebook'], ['in-notebook']],
    ['tag (exact text)', { kind: 'tag', id: 'work' }, ['tagged'], ['tagged']],
    [
      'untagged',
      { kind: 'untagged' },
      without(...inBin, 'tagged', 'tag-prefix'),
      without(...inBin, 'tagged', 'tag-prefix'),
    ],
    ['shared', { kind: 'shared' }, ['theirs', 'mine-shared'], ['theirs', 'mine-shared']],
    ['archive', { kind: 'archive' }, ['archived'], ['archived']],
    ['bin', { kind: 'bin' }, inBin, inBin],
  ])('%s', (_case, view, expected, expectedSearching) => {
    fill(fixture);
    expect(ids(queryNotes(view, ''))).toEqual(expected);
    expect(ids(queryNotes(view, '   '))).toEqual(expected);
    expect(ids(queryNotes(view, 'COMMON'))).toEqual(expectedSearching);
  });

  it('keeps only notes holding every term, anywhere in their search text', () => {
    fill([
      note('both', { text: 'Café au lait, latte' }),
      note('one', { text: 'café noir' }),
      note('none', { text: 'tea' }),
    ]);
    expect(ids(queryNotes({ kind: 'notes' }, 'CAFÉ'))).toEqual(['both', 'one']);
    expect(ids(queryNotes({ kind: 'notes' }, 'caf'))).toEqual(['both', 'one']);
    expect(ids(queryNotes({ kind: 'notes' }, 'café latte'))).toEqual(['both']);
    expect(ids(queryNotes({ kind: 'notes' }, 'lait\u00a0au'))).toEqual(['both']);
  });
});

describe('queryNotes order', () => {
  it('puts the latest edited first and keeps map order for equal times', () => {
    fill([
      note('a', { edited: 5 }),
      note('b', { edited: 9 }),
      note('c', { edited: 5 }),
      note('d', { edited: 1 }),
      note('e', { edited: 9 }),
    ]);
    expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(['b', 'e', 'a', 'c', 'd']);
  });

  it('follows edits, new notes and removals between queries', () => {
    const [a, b] = [note('a', { edited: 5 }), note('b', { edited: 9 })];
    fill([a, b, note('c', { edited: 1 })]);
    expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(['b', 'a', 'c']);
    a.edited = 10;
    expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(['a', 'b', 'c']);
    b.edited = Number.NaN;
    expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(['a', 'c', 'b']);
    noteMap.delete('c');
    const d = note('d', { edited: 7 });
    noteMap.set(d.id, d);
    expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(['a', 'd', 'b']);
    noteMap.set('a', { ...a, edited: 0 });
    expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(['d', 'a', 'b']);
  });

  it('orders reminders by their time, earliest first, unreadable times last', () => {
    fill([
      note('late', { reminder: '2024-03-01T00:00:00.000Z', edited: 9 }),
      note('bad', { reminder: 'not a time' }),
      note('early', { reminder: '2024-01-01T00:00:00.000Z' }),
      note('same-as-early', { reminder: '2024-01-01T00:00:00.000Z', edited: 99 }),
      note('also-bad', { reminder: '' }),
    ]);
    expect(ids(queryNotes({ kind: 'reminders' }, ''))).toEqual([
      'early',
      'same-as-early',
      'late',
      'bad',
      'also-bad',
    ]);
  });

  it('orders like a stable sort by edited, latest first, for any times (property)', () => {
    withSeed((random) => {
      for (let round = 0; round < 50; round++) {
        const notes = Array.from({ length: random.int(60) }, (_, i) =>
          note(`n${i}`, { edited: random.pick([0, -0, 1, 2, 1e12, NaN, Infinity]) }),
        );
        fill(notes);
        const key = (n: NoteRecord): number => (Number.isNaN(n.edited) ? -Infinity : n.edited);
        const expected = [...notes].sort((a, b) =>
          key(a) === key(b) ? 0 : key(a) > key(b) ? -1 : 1,
        );
        expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(ids(expected));
      }
    });
  });
});

describe('queryNotes order kept between queries', () => {
  // The order is kept and mended between queries: notes added at the end of the map (a pull's
  // page), times edited, records replaced or removed. Each query must still answer exactly
  // what a stable sort of every note would, also when a few change among many.
  const key = (n: NoteRecord): number => (Number.isNaN(n.edited) ? -Infinity : n.edited);
  const sorted = () =>
    [...noteMap.values()].sort((a, b) => (key(a) === key(b) ? 0 : key(a) > key(b) ? -1 : 1));
  const times = [0, 1, 2, 3, 50, 1e12, NaN, Infinity, -Infinity];

  it('answers a full sort after any changes between queries (property)', () => {
    withSeed((random) => {
      let made = 0;
      const fresh = () => note(`p${made++}`, { edited: random.pick(times) });
      fill(Array.from({ length: 40 + random.int(40) }, fresh));
      for (let round = 0; round < 200; round++) {
        const notes = [...noteMap.values()];
        const changes = 1 + random.int(random.int(4) === 0 ? 30 : 3);
        for (let i = 0; i < changes; i++) {
          const target = random.pick(notes);
          switch (random.int(5)) {
            case 0:
            case 1:
              target.edited = random.pick(times);
              break;
            case 2: {
              const added = fresh();
              noteMap.set(added.id, added);
              break;
            }
            case 3:
              noteMap.set(target.id, { ...target, edited: random.pick(times) });
              break;
            default:
              if (noteMap.size > 1) noteMap.delete(target.id);
          }
        }
        expect(ids(queryNotes({ kind: 'notes' }, ''))).toEqual(ids(sorted()));
      }
    });
  });
});

describe('queries after changes of the fields they read', () => {
  // The query keeps the binned, archived and pinned fields of every note and reads again only
  // those of the notes the model's notices named since: a note changed must never be missed.
  const viewsRead: ViewSpec[] = [{ kind: 'notes' }, { kind: 'archive' }, { kind: 'bin' }];
  const direct = (view: ViewSpec, search: string) =>
    [...noteMap.values()]
      .filter((record) => {
        const binned = record.f.binned?.v === true;
        const archived = record.u.archived?.v === true;
        if (binned !== (view.kind === 'bin')) return false;
        if (search !== '' && !record.preview.search.includes(search)) return false;
        if (view.kind === 'archive') return archived;
        return view.kind === 'bin' || search !== '' || !archived;
      })
      .sort((a, b) => b.edited - a.edited);

  it('answers as a look at every record does, after changes told one by one or all at once', () => {
    withSeed((random) => {
      fill(Array.from({ length: 120 }, (_, i) => note(`q${i}`, { edited: i, text: `t${i % 7}` })));
      let clock = 1000;
      for (let round = 0; round < 150; round++) {
        const notes = [...noteMap.values()];
        const changes = random.int(4) === 0 ? NOTICES_KEPT + 1 : 1 + random.int(3);
        for (let i = 0; i < changes; i++) {
          const target = random.pick(notes);
          switch (random.int(4)) {
            case 0:
              setNoteField(target, 'binned', random.int(2) === 0);
              break;
            case 1:
              setUserField(target, 'archived', random.int(2) === 0);
              break;
            case 2:
              setUserField(target, 'pinned', random.int(2) === 0);
              break;
            default:
              target.edited = clock++;
              notifyChange({ note: target.id });
          }
        }
        if (random.int(10) === 0) notifyChange({ all: true });
        for (const view of viewsRead) {
          for (const search of ['', 't3']) {
            const answer = queryNotes(view, search);
            expect(ids(answer)).toEqual(ids(direct(view, search)));
            const { pinned } = splitPinned(answer);
            expect(ids(pinned)).toEqual(ids(answer.filter((r) => r.u.pinned?.v === true)));
          }
        }
      }
    });
  });
});

describe('an answer narrowed or split', () => {
  // Both visit the answer's notes in the order the map holds them and must still answer in
  // the answer's own order, exactly what a query or a filter of the answer would.
  const texts = ['meet', 'meeting', 'met', 'teem', 'mere', 'emit', 'time', 'item'];
  const views: ViewSpec[] = [{ kind: 'notes' }, { kind: 'reminders' }, { kind: 'archive' }];
  beforeEach(() =>
    fill(
      Array.from({ length: 48 }, (_, i) =>
        note(`n${i}`, {
          edited: (i * 7919) % 13,
          archived: i % 5 === 0,
          pinned: i % 4 === 1,
          reminder: i % 3 === 0 ? `2024-01-0${1 + (i % 4)}T00:00:00.000Z` : undefined,
          text: `${texts[i % 8]} ${texts[(i * 3) % 8]}`,
        }),
      ),
    ),
  );

  it.each(views)(
    'narrows an answer of the $kind view to the query of the longer search',
    (view) => {
      for (const [shorter, longer] of [
        ['m', 'me'],
        ['me', 'meet'],
        ['e', 'em it'],
        ['t', 'time nothing'],
      ] as const) {
        const narrowed = narrowAnswer(queryNotes(view, shorter), longer);
        expect(narrowed && ids(narrowed)).toEqual(ids(queryNotes(view, longer)));
        // An answer narrowed is itself an answer that can be narrowed again.
        const again = narrowAnswer(narrowed!, `${longer} e`);
        expect(again && ids(again)).toEqual(ids(queryNotes(view, `${longer} e`)));
      }
    },
  );

  it('narrows nothing it cannot place: a list of its own, or an answer taken before a new order', () => {
    const answer = queryNotes({ kind: 'notes' }, 'e');
    expect(narrowAnswer([...answer], 'me')).toBeNull();
    // A record replaced makes the notes ordered afresh: the old answer's places would name
    // other notes now.
    const first = noteMap.get('n1')!;
    noteMap.set('n1', { ...first, edited: 99 });
    queryNotes({ kind: 'notes' }, '');
    expect(narrowAnswer(answer, 'me')).toBeNull();
  });

  it('splits an answer, or any list, into the pinned and the others in its own order', () => {
    const pinned = (record: NoteRecord) => record.u.pinned?.v === true;
    const answer = queryNotes({ kind: 'notes' }, 'e');
    const lists = [answer, narrowAnswer(answer, 'me')!, [...answer].reverse()];
    for (const list of lists) {
      const split = splitPinned(list);
      expect(ids(split.pinned)).toEqual(ids(list.filter(pinned)));
      expect(ids(split.others)).toEqual(ids(list.filter((record) => !pinned(record))));
    }
  });
});

describe('allTags', () => {
  it('lists distinct tags outside the bin, archived notes included, in locale order', () => {
    fill([
      note('a', { tags: ['work', 'Banana'] }),
      note('b', { tags: ['apple', 'work'], archived: true }),
      note('c', { tags: ['only-binned'], binned: true }),
      note('d'),
    ]);
    expect(allTags()).toEqual(['apple', 'Banana', 'work']);
  });
});

describe('listNotebooks', () => {
  const notebook = (id: string, f: RegisterMap, owner = 'me'): NotebookRecord => ({
    id,
    owner,
    role: 'owner',
    f,
    pf: {},
    people: [],
    known: true,
  });

  it('leaves out deleted notebooks and sorts by name in locale order, shared ones included', () => {
    notebookMap.clear();
    for (const record of [
      notebook('1', { name: { v: 'Banana', t: 1 } }),
      notebook('2', { name: { v: 'apple', t: 1 } }),
      notebook('3', { name: { v: 'Cherry', t: 1 }, deleted: { v: true, t: 1 } }),
      notebook('4', { name: { v: 'Zest', t: 1 } }, 'them'),
      notebook('5', {}),
      notebook('6', { name: { v: 'apple', t: 1 }, deleted: { v: false, t: 1 } }),
    ]) {
      notebookMap.set(record.id, record);
    }
    expect(listNotebooks().map((record) => record.id)).toEqual(['5', '2', '6', '1', '4']);
  });
});
