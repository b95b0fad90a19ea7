/**
 * The import and export benchmarks, run in a real browser page with the real store and
 * attachments: an account of notes with attachments, exported; its ENEX imported; the same as a
 * Keep archive imported. Each run reports its time and the longest stretch in which the page
 * could not draw (timers that could not run), which is what "progress that moves" needs.
 */
import { zipSync } from 'fflate';
import { addFile } from '../../files';
import { flushSaves } from '../../model/saving';
import { setCurrentUser } from '../../model/user';
import { openStore } from '../../store/notesStore';
import { noteMap, notebookMap } from '../../store/workingSet';
import { importEnex } from '../enex/importEnex';
import { buildArchive, zipArchive } from '../export/exportNotes';
import { importKeep } from '../keep/importKeep';
import { makeNote } from './notes';

export interface Run {
  ms: number;
  longestStallMs: number;
  progressCalls: number;
  bytes: number;
}

let account = 0;

async function freshAccount(): Promise<void> {
  await flushSaves().catch(() => undefined);
  noteMap.clear();
  notebookMap.clear();
  account += 1;
  setCurrentUser({
    sub: `bench-${account}`,
    name: 'Bench',
    email: 'bench@example.test',
    email_verified: true,
  });
  await openStore(`bench-${account}-${Date.now()}`);
}

/** Runs `work` while a zero-delay timer chain notes the longest gap between its turns. */
async function measured(work: (progress: () => void) => Promise<number>): Promise<Run> {
  let last = performance.now();
  let longest = 0;
  let running = true;
  const tick = (): void => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  let progressCalls = 0;
  const start = performance.now();
  const bytes = await work(() => {
    progressCalls += 1;
  });
  const end = performance.now();
  const ms = end - start;
  // A stretch that lasts to the end of the work (a last synchronous step) counts too.
  longest = Math.max(longest, end - last);
  running = false;
  return { ms, longestStallMs: longest, progressCalls, bytes };
}

function seededBytes(size: number, seed: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(size);
  let state = seed >>> 0;
  for (let i = 0; i < size; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    out[i] = state >>> 24;
  }
  return out;
}

const PARAGRAPH =
  '<p>Meeting notes for the <b>budget</b> review, with <i>actions</i> and a <a href="https://example.test/x">link</a>.</p>';

/** A fresh account of `notes` notes, `files` of them with one attachment of `fileBytes`. */
export async function makeAccount(notes: number, files: number, fileBytes: number): Promise<void> {
  await freshAccount();
  for (let i = 0; i < notes; i++) {
    await makeNote(
      {
        title: `Note ${i}`,
        html:
          PARAGRAPH.repeat(1 + (i % 5)) +
          '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li></ul>',
        tags: i % 3 ? ['work'] : [],
        created: Date.UTC(2024, 0, 1) + i * 60_000,
        files:
          i % Math.ceil(notes / files) === 0
            ? [{ name: `photo ${i}.jpg`, mime: 'image/jpeg', bytes: seededBytes(fileBytes, i) }]
            : [],
      },
      addFile,
    );
  }
}

let enexText = '';

/** Exports the account as the archive is built and zipped; keeps its ENEX for the import. */
export function benchExport(): Promise<Run> {
  return measured(async (progress) => {
    const notes = [...noteMap.values()];
    const archive = await buildArchive(notes, 'all');
    progress();
    enexText = new TextDecoder().decode(archive.entries['Evernote/Notes.enex']);
    return (await zipArchive(archive)).reduce((sum, piece) => sum + piece.length, 0);
  });
}

export async function benchEnexImport(): Promise<Run> {
  await freshAccount();
  const file = new File([enexText], 'Notes.enex');
  return measured(async (progress) => {
    await importEnex([file], null, progress);
    return file.size;
  });
}

/** A Takeout archive of `notes` Keep notes, `files` of them with one picture of `fileBytes`. */
export async function benchKeepImport(
  notes: number,
  files: number,
  fileBytes: number,
): Promise<Run> {
  await freshAccount();
  const entries: Record<string, Uint8Array> = {};
  for (let i = 0; i < notes; i++) {
    const attachments =
      i % Math.ceil(notes / files) === 0
        ? [{ filePath: `photo ${i}.jpg`, mimetype: 'image/jpeg' }]
        : [];
    for (const { filePath } of attachments)
      entries[`Takeout/Keep/${filePath}`] = seededBytes(fileBytes, i);
    entries[`Takeout/Keep/Note ${i}.json`] = new TextEncoder().encode(
      JSON.stringify({
        title: `Note ${i}`,
        textContent: 'Meeting notes for the budget review.\n'.repeat(1 + (i % 5)),
        labels: [{ name: 'work' }],
        createdTimestampUsec: (Date.UTC(2024, 0, 1) + i * 60_000) * 1000,
        attachments,
      }),
    );
  }
  const zip = new Blob([zipSync(entries) as Uint8Array<ArrayBuffer>]);
  return measured(async (progress) => {
    await importKeep(zip, null, progress);
    return zip.size;
  });
}

/** One Evernote note holding `boxes` checkboxes on a single line, imported. */
export async function benchEnexCheckboxes(boxes: number): Promise<Run> {
  await freshAccount();
  let line = '';
  for (let i = 0; i < boxes; i++) line += `<en-todo checked="${i % 2 === 0}"/>task ${i} `;
  const content = `<?xml version="1.0" encoding="UTF-8"?><en-note><div>${line}</div></en-note>`;
  const file = new File(
    [
      '<?xml version="1.0" encoding="UTF-8"?><en-export><note><title>Boxes</title>' +
        `<content><![CDATA[${content}]]></content></note></en-export>`,
    ],
    'Boxes.enex',
  );
  return measured(async (progress) => {
    await importEnex([file], null, progress);
    return file.size;
  });
}
