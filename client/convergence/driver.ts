/**
 * The driver of one simulated device: the client's own model, documents and sync engine in a
 * real browser page, operated by the convergence runner through `window.driver`. Each change
 * answers what it did as log entries (content updates and registers), from which the runner
 * knows what every copy must end up holding.
 */
import * as Y from 'yjs';
import { Awareness } from 'y-protocols/awareness';
import { changeNote, openNoteDoc, releaseNoteDoc } from '../src/docs/noteDocs';
import { REMOTE_ORIGIN } from '../src/docs/origin';
import { createNote, createNotebook } from '../src/model/create';
import type { FieldRegister, NoteRecord } from '../src/model/records';
import { seededRandom, type Random } from '../src/testing/seededRandom.mjs';
import { flushSaves, scheduledSaves } from '../src/model/saving';
import { setNoteField, setNotebookField, setUserField } from '../src/model/setters';
import { setCurrentUser } from '../src/model/user';
import { loadAll, openStore } from '../src/store/notesStore';
import { noteMap, notebookMap } from '../src/store/workingSet';
import { liveState } from '../src/sync/liveChannel';
import { applyRemoteAwareness, relayPresence } from '../src/sync/presence';
import { isSyncRunning, runSync } from '../src/sync/engine/run';
import { needsPush, push } from '../src/sync/push';
import { onSyncStatus, syncStatus, type SyncState } from '../src/sync/engine/status';
import { setSyncHandlers } from '../src/sync/engine/handlers';
import { startSync, stopSync } from '../src/sync/engine/start';
import { toBase64 } from '../src/sync/base64';

export type LogEntry =
  | { kind: 'content'; note: string; update: string }
  | { kind: 'f' | 'u'; note: string; field: string; register: FieldRegister }
  | { kind: 'notebook'; notebook: string; field: string; register: FieldRegister };

export type Op =
  | { t: 'createNote'; kind: 'note' | 'list'; notebook: string | null; seed: number }
  | { t: 'title' | 'body' | 'items'; note: string; seed: number }
  | { t: 'field' | 'userField'; note: string; name: string; value: unknown }
  | { t: 'createNotebook'; name: string }
  | { t: 'notebookField'; notebook: string; name: string; value: unknown }
  | { t: 'open' | 'close'; note: string }
  | { t: 'cursor'; note: string; at: number }
  | { t: 'sync' };

export interface Content {
  title: string;
  body: string;
  items: unknown[];
}

const WORDS = ['milk', 'plan', 'Zoë', 'tea', '🍋', 'draft', 'río', 'ok', 'x', 'lorem ipsum'];

interface OpenNote {
  awareness: Awareness;
  stop: () => void;
}

const open = new Map<string, OpenNote>();
const statuses: [SyncState, string][] = [];
let label = '';

function word(random: Random): string {
  return random.pick(WORDS) + (random.int(3) === 0 ? ' ' : '');
}

function noteOf(id: string): NoteRecord {
  const note = noteMap.get(id);
  if (!note) throw new Error(`No note ${id} on this device.`);
  return note;
}

/** Runs a content change and answers the update it made, taken from the stored state. */
function logged(note: NoteRecord, change: (doc: Y.Doc) => void): LogEntry[] {
  const before = Y.encodeStateVectorFromUpdate(note.state);
  changeNote(note, change);
  const update = Y.diffUpdate(note.state, before);
  return [{ kind: 'content', note: note.id, update: toBase64(update) }];
}

function registersOf(kind: 'f' | 'u', note: NoteRecord): LogEntry[] {
  return Object.entries(note[kind]).map(([field, register]) => ({
    kind,
    note: note.id,
    field,
    register,
  }));
}

function editTitle(doc: Y.Doc, random: Random): void {
  const title = doc.getText('title');
  if (title.length > 0 && random.int(3) === 0) {
    const at = random.int(title.length);
    title.delete(at, Math.min(title.length - at, 1 + random.int(4)));
  } else {
    title.insert(random.int(title.length + 1), word(random));
  }
}

function paragraph(text: string): Y.XmlElement {
  const element = new Y.XmlElement('paragraph');
  element.insert(0, [new Y.XmlText(text)]);
  return element;
}

function editBody(doc: Y.Doc, random: Random): void {
  const body = doc.getXmlFragment('body');
  const roll = random.int(10);
  if (body.length === 0 || roll < 3) {
    body.insert(random.int(body.length + 1), [paragraph(word(random))]);
    return;
  }
  const index = random.int(body.length);
  const element = body.get(index);
  if (roll === 9 || !(element instanceof Y.XmlElement)) {
    body.delete(index, 1);
    return;
  }
  let text = element.get(0);
  if (!(text instanceof Y.XmlText)) {
    text = new Y.XmlText();
    element.insert(0, [text]);
  }
  const xmlText = text as Y.XmlText;
  if (roll < 7 || xmlText.length === 0) {
    xmlText.insert(random.int(xmlText.length + 1), word(random));
  } else {
    const at = random.int(xmlText.length);
    xmlText.delete(at, Math.min(xmlText.length - at, 1 + random.int(5)));
  }
}

function item(fields: Record<string, unknown>): Y.Map<unknown> {
  const map = new Y.Map<unknown>();
  for (const [key, value] of Object.entries(fields)) map.set(key, value);
  return map;
}

function editItems(doc: Y.Doc, random: Random): void {
  const items = doc.getArray<Y.Map<unknown>>('items');
  const roll = random.int(12);
  if (items.length === 0 || roll < 3) {
    const fields = { id: crypto.randomUUID(), text: word(random), checked: false, indent: 0 };
    items.insert(random.int(items.length + 1), [item(fields)]);
    return;
  }
  const index = random.int(items.length);
  const chosen = items.get(index);
  if (roll < 6) chosen.set('checked', chosen.get('checked') !== true);
  else if (roll < 8) chosen.set('text', `${String(chosen.get('text') ?? '')}${word(random)}`);
  else if (roll < 9) chosen.set('indent', chosen.get('indent') === 1 ? 0 : 1);
  else if (roll < 10) items.delete(index, 1);
  else {
    // A move takes the item out and puts a copy with the same id in its new place.
    const fields = chosen.toJSON();
    items.delete(index, 1);
    items.insert(random.int(items.length + 1), [item(fields)]);
  }
}

function apply(op: Op): { log: LogEntry[]; id?: string } {
  switch (op.t) {
    case 'createNote': {
      const random = seededRandom(op.seed);
      const note = createNote({
        kind: op.kind,
        notebook: op.notebook,
        init: (doc) => {
          doc.getText('title').insert(0, `${label} ${word(random)}`);
          if (op.kind === 'list') editItems(doc, random);
          else editBody(doc, random);
        },
      });
      const update = toBase64(note.state);
      return {
        id: note.id,
        log: [
          { kind: 'content', note: note.id, update },
          ...registersOf('f', note),
          ...registersOf('u', note),
        ],
      };
    }
    case 'title':
    case 'body':
    case 'items': {
      const random = seededRandom(op.seed);
      const edit = op.t === 'title' ? editTitle : op.t === 'body' ? editBody : editItems;
      return { log: logged(noteOf(op.note), (doc) => edit(doc, random)) };
    }
    case 'field':
    case 'userField': {
      const note = noteOf(op.note);
      if (op.t === 'field') setNoteField(note, op.name, op.value);
      else setUserField(note, op.name, op.value);
      const kind = op.t === 'field' ? 'f' : 'u';
      return { log: [{ kind, note: note.id, field: op.name, register: note[kind][op.name]! }] };
    }
    case 'createNotebook': {
      const notebook = createNotebook(op.name);
      return {
        id: notebook.id,
        log: Object.entries(notebook.f).map(([field, register]) => ({
          kind: 'notebook',
          notebook: notebook.id,
          field,
          register,
        })),
      };
    }
    case 'notebookField': {
      const notebook = notebookMap.get(op.notebook);
      if (!notebook) throw new Error(`No notebook ${op.notebook} on this device.`);
      setNotebookField(notebook, op.name, op.value);
      const register = notebook.f[op.name]!;
      return { log: [{ kind: 'notebook', notebook: notebook.id, field: op.name, register }] };
    }
    case 'open': {
      if (open.has(op.note)) return { log: [] };
      const doc = openNoteDoc(noteOf(op.note));
      const awareness = new Awareness(doc);
      // Relayed first, so that the first presence goes out as well.
      open.set(op.note, { awareness, stop: relayPresence(op.note, awareness) });
      awareness.setLocalStateField('user', { name: label, color: '#2f6f4f' });
      return { log: [] };
    }
    case 'close': {
      const entry = open.get(op.note);
      if (!entry) return { log: [] };
      open.delete(op.note);
      entry.stop();
      entry.awareness.destroy();
      releaseNoteDoc(op.note);
      return { log: [] };
    }
    case 'cursor':
      open.get(op.note)?.awareness.setLocalStateField('cursor', { anchor: op.at, head: op.at });
      return { log: [] };
    case 'sync':
      void runSync();
      return { log: [] };
  }
}

function contentOf(doc: Y.Doc): Content {
  return {
    title: doc.getText('title').toString(),
    body: doc.getXmlFragment('body').toString(),
    items: doc.getArray('items').toJSON(),
  };
}

function stateContent(state: Uint8Array): Content {
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, state, REMOTE_ORIGIN);
    return contentOf(doc);
  } finally {
    doc.destroy();
  }
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function quiet(): Promise<void> {
  while (isSyncRunning()) await sleep(10);
}

const driver = {
  /** Signs this device in as the account and starts the client the way boot does. */
  async boot(options: {
    server: string;
    token: string;
    sub: string;
    label: string;
    /** Leaves the engine stopped, for a benchmark that times its start. */
    manual?: boolean;
  }) {
    label = options.label;
    // An app build: bearer token, the server override, and "auth" first on the live channel.
    (globalThis as Record<string, unknown>)['__MARLIX_SHELL__'] = {
      invoke: async () => null,
      event: { listen: async () => () => undefined, emit: async () => undefined },
    };
    localStorage.setItem('marlix-notes-server', options.server);
    localStorage.setItem('marlix-notes-token', options.token);
    setCurrentUser({ sub: options.sub, name: label, email: '', email_verified: true });
    await openStore(options.sub);
    await loadAll();
    setSyncHandlers({ awareness: applyRemoteAwareness });
    onSyncStatus((status, detail) => statuses.push([status, detail]));
    if (!options.manual) void startSync();
    return { notes: noteMap.size, notebooks: notebookMap.size };
  },

  op(op: Op) {
    return apply(op);
  },

  ids() {
    return {
      notes: [...noteMap.keys()],
      notebooks: [...notebookMap.values()].map((nb) => ({
        id: nb.id,
        owner: nb.owner,
        deleted: nb.f['deleted']?.v === true,
      })),
      noteNotebooks: Object.fromEntries(
        [...noteMap.values()].map((n) => [n.id, (n.f['notebook']?.v as string | null) ?? null]),
      ),
      open: [...open.keys()],
    };
  },

  /** Runs the engine until a run that started after this call has ended. */
  async settle() {
    await quiet();
    await runSync();
    await quiet();
    return syncStatus();
  },

  pending() {
    return {
      notes: [...noteMap.values()].filter(needsPush).length,
      notebooks: [...notebookMap.values()].filter(
        (nb) => !nb.known || Object.keys(nb.pf).length > 0,
      ).length,
      saves: scheduledSaves(),
      running: isSyncRunning(),
    };
  },

  snapshot() {
    return {
      notes: [...noteMap.values()].map((note) => ({
        id: note.id,
        owner: note.owner,
        f: note.f,
        u: note.u,
        pf: note.pf,
        pu: note.pu,
        dirty: note.dirty,
        known: note.known,
        content: stateContent(note.state),
        live: open.has(note.id) ? contentOf(open.get(note.id)!.awareness.doc) : null,
      })),
      notebooks: [...notebookMap.values()].map((nb) => ({
        id: nb.id,
        f: nb.f,
        pf: nb.pf,
        known: nb.known,
      })),
    };
  },

  /** Names of the others whose presence this device sees in an open note. */
  presence(noteId: string): string[] {
    const entry = open.get(noteId);
    if (!entry) return [];
    return [...entry.awareness.getStates()]
      .filter(([client]) => client !== entry.awareness.clientID)
      .map(([, state]) => String((state['user'] as { name?: string } | undefined)?.name ?? ''));
  },

  /** The engine's start on a device that has nothing yet, until it holds `expected` notes. */
  async timeFirstPull(expected: number) {
    const start = performance.now();
    await startSync();
    await quiet();
    let runs = 1;
    while (noteMap.size < expected && runs < 10) {
      await runSync();
      runs += 1;
    }
    const ms = performance.now() - start;
    // The pushes that follow are timed on their own, without runs of the engine between.
    stopSync();
    return { ms, notes: noteMap.size, runs };
  },

  /** Types into `count` notes that the service has, so that each has content to send. */
  editNotes(count: number) {
    const notes = [...noteMap.values()].filter((note) => note.known).slice(0, count);
    for (const note of notes) changeNote(note, (doc) => doc.getText('title').insert(0, 'Edited '));
    return notes.length;
  },

  /** Makes `count` new notes, each with a title and a paragraph. */
  newNotes(count: number) {
    for (let i = 0; i < count; i++) {
      createNote({
        init: (doc) => {
          doc.getText('title').insert(0, `New ${i}`);
          doc
            .getXmlFragment('body')
            .insert(0, [paragraph('A paragraph of a new note. '.repeat(4))]);
        },
      });
    }
  },

  /** One push of everything pending, on its own. */
  async timePush() {
    await flushSaves();
    const pending = [...noteMap.values()].filter(needsPush).length;
    const start = performance.now();
    await push();
    return {
      ms: performance.now() - start,
      pending,
      left: [...noteMap.values()].filter(needsPush).length,
    };
  },

  status() {
    return { ...syncStatus(), seen: statuses.slice(-20), live: liveState() };
  },
};

export type Driver = typeof driver;
(globalThis as Record<string, unknown>)['driver'] = driver;
