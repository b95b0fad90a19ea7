/**
 * Another device of a person, speaking to the notes service the way a client does: notes and
 * notebooks pushed as field registers and Yjs updates, documents read back from the service.
 */
import { randomUUID } from 'node:crypto';
import * as Y from 'yjs';
import { BASE_URL, newDevice, signInOnWeb } from './harness.mjs';

const registers = (values, t) =>
  Object.fromEntries(Object.entries(values).map(([name, v]) => [name, { v, t }]));

/**
 * The document of a note as a base64 update: a title, paragraphs of text, and checklist items
 * given as texts, "[x] text" for a ticked one.
 */
export function noteUpdate({ title = '', text = [], items = [], files = [] }) {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  const body = doc.getXmlFragment('body');
  for (const line of text) {
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText(line)]);
    body.push([paragraph]);
  }
  for (const file of files) {
    const attachment = new Y.XmlElement('attachment');
    for (const [name, value] of Object.entries(file)) attachment.setAttribute(name, value);
    body.push([attachment]);
  }
  doc.getArray('items').push(
    items.map((item) => {
      const map = new Y.Map();
      const checked = item.startsWith('[x] ');
      map.set('id', randomUUID());
      map.set('text', checked ? item.slice(4) : item);
      map.set('checked', checked);
      map.set('indent', 0);
      return map;
    }),
  );
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

/** A note as a push entry; `edited` orders the list (latest first). */
export function pushedNote(note) {
  const t = note.edited ?? Date.now();
  return {
    id: note.id ?? randomUUID(),
    f: registers(
      {
        kind: note.items ? 'list' : 'note',
        colour: note.colour ?? 'default',
        notebook: note.notebook ?? null,
        binned: Boolean(note.binned),
        ...(note.reminder ? { reminder: { at: note.reminder, repeat: 'none' } } : {}),
      },
      t,
    ),
    u: registers(
      { pinned: Boolean(note.pinned), archived: Boolean(note.archived), tags: note.tags ?? [] },
      t,
    ),
    updates: [noteUpdate(note)],
  };
}

export function pushedNotebook(id, name, t = Date.now()) {
  return { id, f: registers({ name, stack: '', sort: 0, deleted: false }, t) };
}

async function answer(response, what) {
  if (!response.ok()) throw new Error(`${what}: ${response.status()} ${await response.text()}`);
  return response.status() === 204 ? null : response.json();
}

/** Signs the person in on a device of its own and returns what that device can do. */
export async function otherDevice(browser, person) {
  const context = await newDevice(browser);
  const page = await context.newPage();
  await signInOnWeb(page, person);
  const api = context.request;
  return {
    async push({ notes = [], notebooks = [] }) {
      const reply = await answer(
        await api.post(`${BASE_URL}/api/sync`, { data: { notebooks, notes } }),
        'push',
      );
      if (reply.errors.length > 0) throw new Error(`push refused: ${JSON.stringify(reply.errors)}`);
      return reply;
    },
    /** The note's document as the service holds it. */
    async document(id) {
      const entry = await answer(await api.get(`${BASE_URL}/api/notes/${id}`), 'note');
      const doc = new Y.Doc();
      for (const update of entry.updates) Y.applyUpdate(doc, Buffer.from(update, 'base64'));
      return doc;
    },
    async share(id, email, role = 'editor', kind = 'note') {
      await answer(
        await api.post(`${BASE_URL}/api/${kind}s/${id}/share`, { data: { email, role } }),
        'share',
      );
    },
    async upload(noteId, fileId, name, mime, bytes) {
      await answer(
        await api.put(`${BASE_URL}/api/notes/${noteId}/files/${fileId}?name=${name}`, {
          data: bytes,
          headers: { 'Content-Type': mime },
        }),
        'upload',
      );
    },
    /** A stored file's bytes, or null when the service has none under that id. */
    async file(fileId) {
      const response = await api.get(`${BASE_URL}/api/files/${fileId}`);
      if (response.status() === 404) return null;
      if (!response.ok()) throw new Error(`file: ${response.status()}`);
      return response.body();
    },
    /** Accepts every invitation addressed to this person. */
    async acceptInvites() {
      const invites = await answer(await api.get(`${BASE_URL}/api/invites`), 'invites');
      for (const invite of invites) {
        await answer(await api.post(`${BASE_URL}/api/invites/${invite.id}/accept`), 'accept');
      }
      return invites.length;
    },
    /** Everything the service holds for this person: notes and notebooks by id. */
    async pull() {
      const notes = new Map();
      const notebooks = new Map();
      let cursor = '0';
      for (;;) {
        const page = await answer(await api.get(`${BASE_URL}/api/sync?since=${cursor}`), 'pull');
        for (const note of page.notes) notes.set(note.id, note);
        for (const notebook of page.notebooks) notebooks.set(notebook.id, notebook);
        for (const id of page.gone) notes.delete(id);
        for (const id of page.goneNotebooks) notebooks.delete(id);
        cursor = page.cursor;
        if (!page.more) return { notes, notebooks };
      }
    },
    /** Whether the service still has the note for this person. */
    async has(id) {
      const response = await api.get(`${BASE_URL}/api/notes/${id}`);
      if (response.status() === 404) return false;
      await answer(response, 'note');
      return true;
    },
    close: () => context.close(),
  };
}
