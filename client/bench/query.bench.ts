/** Cost of the library's queries over a large account: 10,000 notes, searched with two terms. */
import { queryNotes, type ViewSpec } from '../src/model/query';
import type { NoteRecord } from '../src/model/records';
import { normalise } from '../src/model/search';
import { seededRandom, type Random } from '../src/testing/seededRandom.mjs';
import { setCurrentUser } from '../src/model/user';
import { noteMap } from '../src/store/workingSet';
import { median, ms, printFigures, record, time } from './measure';

const NOTES = 10_000;
const RUNS = 200;

const words = (
  'the of and to in is it you that he was for on are with as his they be at one have this from ' +
  'or had by word but what some we can out other were all there when up use your how said an ' +
  'each she which do their time if will way about many then them write would like so these her ' +
  'long make thing see him two has look more day could go come did number sound no most people ' +
  'café crème naïve über straße déjà résumé coöperate façade piñata smörgåsbord'
).split(' ');
// Rare enough that a search narrows the list, as real searches do.
const rare = ['meeting', 'budget', 'invoice', 'holiday', 'recipe', 'garden'];

/** Body lengths: many short notes, some long ones, a few very long. */
const typicalLength = (random: Random): number => {
  const roll = random.next();
  if (roll < 0.7) return 50 + random.int(450);
  if (roll < 0.95) return 500 + random.int(2500);
  return 3000 + random.int(17_000);
};
/** Every note long: a heavier account than most. */
const heavyLength = (random: Random): number => 200 + random.int(3800);

function makeNotes(bodyLength: (random: Random) => number): NoteRecord[] {
  const random = seededRandom(20240501);
  const text = (length: number): string => {
    const out: string[] = [];
    for (let n = 0; n < length;) {
      const word = random.next() < 0.01 ? random.pick(rare) : random.pick(words);
      out.push(word);
      n += word.length + 1;
    }
    return out.join(' ');
  };
  return Array.from({ length: NOTES }, (_, i) => {
    const title = text(10 + random.int(40));
    const body = text(bodyLength(random));
    const tags = random.next() < 0.3 ? [random.pick(['work', 'home', 'ideas'])] : [];
    return {
      id: `note-${String(i).padStart(5, '0')}`,
      owner: random.next() < 0.1 ? 'someone-else' : 'me',
      role: 'owner',
      created: i,
      edited: 1_700_000_000_000 + random.int(1e9),
      f: { binned: { v: random.next() < 0.05, t: 1 }, notebook: { v: null, t: 1 } },
      u: { archived: { v: random.next() < 0.1, t: 1 }, tags: { v: tags, t: 1 } },
      pf: {},
      pu: {},
      state: new Uint8Array([0, 0]),
      acked: new Uint8Array([0]),
      dirty: 0,
      preview: {
        title,
        text: body.slice(0, 3000),
        items: [],
        files: [],
        search: normalise(`${title} ${body} ${tags.join(' ')}`),
      },
      people: [],
      bytes: 0,
      known: true,
    };
  });
}

function measure(view: ViewSpec, search: string): { median: number; found: number } {
  let found = 0;
  for (let i = 0; i < 20; i++) queryNotes(view, search);
  const samples = Array.from({ length: RUNS }, () =>
    time(() => (found = queryNotes(view, search).length)),
  );
  return { median: median(samples), found };
}

setCurrentUser({ sub: 'me', name: '', email: '', email_verified: true });

const accounts: [string, (random: Random) => number][] = [
  ['typical', typicalLength],
  ['heavy', heavyLength],
];
for (const [account, bodyLength] of accounts) {
  noteMap.clear();
  const notes = makeNotes(bodyLength);
  for (const note of notes) noteMap.set(note.id, note);
  const chars = notes.reduce((sum, note) => sum + note.preview.search.length, 0);
  const cases: [string, ViewSpec, string, boolean][] = [
    ['two rare terms', { kind: 'notes' }, 'Meeting BUDGET', true],
    ['two common terms', { kind: 'notes' }, 'the café', true],
    ['two absent terms', { kind: 'notes' }, 'zebra quokka', true],
    ['no search, notes view', { kind: 'notes' }, '', false],
    ['no search, shared view', { kind: 'shared' }, '', false],
  ];
  for (const [name, view, search, withGoal] of cases) {
    const result = measure(view, search);
    record({
      name: `${name} (${result.found} found), median`,
      value: ms(result.median),
      goal: withGoal ? '≤ 16 ms' : 'reference',
      ...(withGoal ? { met: result.median <= 16 } : {}),
    });
  }
  const size = (chars / 1e6).toFixed(1);
  printFigures(
    `queryNotes over ${NOTES} notes, ${account} account (${size} M chars of search text)`,
  );
}
noteMap.clear();
