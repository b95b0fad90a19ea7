/**
 * Cost of the export writers: 1,000 notes of mixed content (lists, tables, code, 200
 * attachments) written as Markdown, as HTML pages and as ENEX notes with their resources.
 */
import './buildSettings';
import type { JSONContent } from '@tiptap/core';
import {
  enexFile,
  enexNote,
  enexResource,
  htmlFile,
  markdownFile,
  md5Hex,
  renderedBody,
  type ExportedAttachment,
  type NoteForExport,
} from '../src/io/formats';
import { median, ms, printFigures, record, time } from './measure';

const NOTES = 1000;
const ATTACHMENTS = 200;
const RUNS = 5;

/** A small seeded generator (mulberry32), so every run writes the same notes. */
function generator(seed: number) {
  let state = seed >>> 0;
  const next = (): number => {
    state = (state + 0x6d2b79f5) >>> 0;
    let x = Math.imul(state ^ (state >>> 15), 1 | state);
    x ^= x + Math.imul(x ^ (x >>> 7), 61 | x);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number): number => Math.floor(next() * n);
  const pick = <T>(list: readonly T[]): T => list[int(list.length)]!;
  return { next, int, pick };
}

const random = generator(20240501);
const words =
  'the of and to in is it you that he was for on are with as his they be at one have this from meeting budget café déjà résumé * _ [ ] ` <tag> & "quoted" ]]>'.split(
    ' ',
  );
const sentence = (n: number): string =>
  Array.from({ length: n }, () => random.pick(words)).join(' ');
const marks = ['bold', 'italic', 'strike', 'code', 'highlight', 'underline'];

function inline(): JSONContent[] {
  const out: JSONContent[] = [];
  for (let i = 0, runs = 1 + random.int(4); i < runs; i++) {
    const run: JSONContent = { type: 'text', text: `${sentence(3 + random.int(12))} ` };
    if (random.next() < 0.4) run.marks = [{ type: random.pick(marks) }];
    if (random.next() < 0.05) {
      run.marks = [{ type: 'link', attrs: { href: 'https://example.test/a?b=1' } }];
    }
    out.push(run);
    if (random.next() < 0.05) out.push({ type: 'hardBreak' });
  }
  return out;
}

const paragraph = (): JSONContent => ({ type: 'paragraph', content: inline() });

function listOf(type: 'bulletList' | 'orderedList' | 'taskList', depth = 0): JSONContent {
  const item = type === 'taskList' ? 'taskItem' : 'listItem';
  return {
    type,
    content: Array.from({ length: 2 + random.int(5) }, () => ({
      type: item,
      ...(item === 'taskItem' ? { attrs: { checked: random.next() < 0.5 } } : {}),
      content: [
        paragraph(),
        ...(depth < 2 && random.next() < 0.2 ? [listOf(type, depth + 1)] : []),
      ],
    })),
  };
}

function tableOf(): JSONContent {
  const columns = 2 + random.int(3);
  return {
    type: 'table',
    content: Array.from({ length: 2 + random.int(5) }, (_, r) => ({
      type: 'tableRow',
      content: Array.from({ length: columns }, () => ({
        type: r === 0 ? 'tableHeader' : 'tableCell',
        content: [{ type: 'paragraph', content: [{ type: 'text', text: sentence(2) }] }],
      })),
    })),
  };
}

function codeOf(): JSONContent {
  const lines = Array.from({ length: 3 + random.int(15) }, () =>
    random.next() < 0.15 ? '' : `  ${sentence(4)};`,
  );
  return { type: 'codeBlock', content: [{ type: 'text', text: lines.join('\n') }] };
}

function block(): JSONContent {
  const roll = random.next();
  if (roll < 0.45) return paragraph();
  if (roll < 0.55)
    return { type: 'heading', attrs: { level: 1 + random.int(3) }, content: inline() };
  if (roll < 0.7) return listOf(random.pick(['bulletList', 'orderedList', 'taskList'] as const));
  if (roll < 0.78) return tableOf();
  if (roll < 0.86) return codeOf();
  if (roll < 0.93) return { type: 'blockquote', content: [paragraph()] };
  return { type: 'horizontalRule' };
}

interface Prepared {
  note: NoteForExport;
  files: { bytes: Uint8Array; mime: string; name: string }[];
}

function makeNotes(): Prepared[] {
  const notes: Prepared[] = [];
  for (let i = 0; i < NOTES; i++) {
    const blocks = Array.from({ length: 4 + random.int(20) }, block);
    const files: Prepared['files'] = [];
    const attachments = new Map<string, ExportedAttachment>();
    // Every fifth note holds an attachment: 200 in all, a third of them images.
    if (i % (NOTES / ATTACHMENTS) === 0) {
      const image = random.next() < 0.33;
      const name = image ? `photo ${i}.jpg` : `report ${i}.pdf`;
      const mime = image ? 'image/jpeg' : 'application/pdf';
      const bytes = Uint8Array.from({ length: 16_384 + random.int(49_152) }, () => random.int(256));
      const id = `file-${i}`;
      files.push({ bytes, mime, name });
      attachments.set(id, { path: `files/${name}`, md5: md5Hex(bytes) });
      blocks.splice(random.int(blocks.length), 0, {
        type: 'attachment',
        attrs: { id, name, mime, size: bytes.length },
      });
    }
    const list = random.next() < 0.15;
    notes.push({
      files,
      note: {
        title: sentence(2 + random.int(6)),
        kind: list ? 'list' : 'note',
        body: { type: 'doc', content: blocks },
        items: list
          ? Array.from({ length: 3 + random.int(20) }, () => ({
              text: sentence(3),
              checked: random.next() < 0.5,
              indent: random.int(2),
            }))
          : [],
        tags: random.next() < 0.3 ? ['work', 'ideas'] : [],
        created: 1_700_000_000_000 + i,
        edited: 1_700_000_500_000 + i,
        attachments,
        resources: [],
      },
    });
  }
  return notes;
}

const notes = makeNotes();
const bytes = notes.reduce((sum, n) => sum + n.files.reduce((s, f) => s + f.bytes.length, 0), 0);

let written = 0;
// Each run gets fresh copies of the inputs, so no run profits from one before it.
const fresh = () => notes.map(({ note, files }) => ({ note: { ...note }, files }));
const formats: [string, (batch: Prepared[]) => void][] = [
  ['Markdown', (batch) => batch.forEach(({ note }) => (written += markdownFile(note).length))],
  ['HTML', (batch) => batch.forEach(({ note }) => (written += htmlFile(note).length))],
  [
    'ENEX (resources included)',
    (batch) => {
      const elements = batch.map(({ note, files }) =>
        enexNote({ ...note, resources: files.map(enexResource) }),
      );
      written += enexFile(elements).length;
    },
  ],
];
/** As an export writes them: per note all three, the body rendered once for HTML and ENEX. */
function allThree(batch: Prepared[]): void {
  const elements = batch.map(({ note, files }) => {
    const withResources = { ...note, resources: files.map(enexResource) };
    const body = renderedBody(withResources);
    written += markdownFile(withResources).length + htmlFile(withResources, body).length;
    return enexNote(withResources, body);
  });
  written += enexFile(elements).length;
}

const timed = (run: (batch: Prepared[]) => void): number => {
  const batch = fresh();
  return time(() => run(batch));
};
// One warm-up pass each, then the median of several.
for (const [, run] of formats) timed(run);
timed(allThree);
for (const [name, run] of formats) {
  const figure = median(Array.from({ length: RUNS }, () => timed(run)));
  record({ name: `${name}, ${NOTES} notes, median`, value: ms(figure), goal: 'reference' });
}
const cpu: number[] = [];
const together = median(
  Array.from({ length: RUNS }, () => {
    const start = process.cpuUsage();
    const wall = timed(allThree);
    const used = process.cpuUsage(start);
    cpu.push((used.user + used.system) / 1000);
    return wall;
  }),
);
record({
  name: 'all three, as an export writes them, median',
  value: ms(together),
  goal: '≤ 1000 ms',
  met: together <= 1000,
});
// On a busy machine the wall clock counts time spent waiting for a core; the process's own
// processor time (its collector threads included) does not.
record({ name: '  the same, processor time, median', value: ms(median(cpu)), goal: 'reference' });
const md5 = median(
  Array.from({ length: RUNS }, () =>
    time(() => notes.forEach((n) => n.files.forEach((f) => md5Hex(f.bytes)))),
  ),
);
record({ name: `md5Hex of the ${ATTACHMENTS} attachments`, value: ms(md5), goal: 'reference' });
printFigures(
  `Export writers over ${NOTES} notes with ${ATTACHMENTS} attachments ` +
    `(${(bytes / 1e6).toFixed(1)} MB of files; ${(written / (RUNS + 1) / 2 / 1e6).toFixed(0)} M characters written by each pass)`,
);
