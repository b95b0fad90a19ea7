/**
 * compare(...): every device of each person holds what the service holds for that person, no
 * device has anything left to send, people who share a note hold the same copy of it, and the
 * service holds every change any device made (content and registers), so no edit was lost.
 */
import * as Y from 'yjs';

/** JSON text with object keys sorted, so that equal values compare equal whatever their order. */
export function canon(value) {
  return JSON.stringify(sortKeys(value));
}

function sortKeys(value) {
  if (Array.isArray(value)) return value.map(sortKeys);
  if (value && typeof value === 'object') {
    return Object.fromEntries(
      Object.keys(value)
        .sort()
        .map((key) => [key, sortKeys(value[key])]),
    );
  }
  return value;
}

export function contentOf(doc) {
  return {
    title: doc.getText('title').toString(),
    body: doc.getXmlFragment('body').toString(),
    items: doc.getArray('items').toJSON(),
  };
}

function docFrom(updates) {
  const doc = new Y.Doc();
  for (const update of updates) Y.applyUpdate(doc, update);
  return doc;
}

const bytes = (base64) => new Uint8Array(Buffer.from(base64, 'base64'));

/** Everything the service holds for one person, read with a session of their own. */
export async function serviceView(service, token) {
  const notes = new Map();
  const notebooks = new Map();
  let cursor = '0';
  for (;;) {
    const page = await service.call(token, 'GET', `/api/sync?since=${cursor}`);
    for (const entry of page.notes) {
      const doc = docFrom(entry.updates.map(bytes));
      notes.set(entry.id, { f: entry.f, u: entry.u, content: contentOf(doc) });
      doc.destroy();
    }
    for (const id of page.gone) notes.delete(id);
    for (const entry of page.notebooks) notebooks.set(entry.id, { f: entry.f });
    for (const id of page.goneNotebooks) notebooks.delete(id);
    cursor = page.cursor;
    if (!page.more) return { notes, notebooks };
  }
}

/** The later stamp wins, equal stamps go to the greater JSON text: as the client and service. */
function wins(incoming, local) {
  if (!local) return true;
  if (incoming.t !== local.t) return incoming.t > local.t;
  return JSON.stringify(incoming.v) > JSON.stringify(local.v);
}

/** What the logs of every device say each copy must hold. */
export function expectedFromLogs(logs) {
  const content = new Map();
  const shared = new Map();
  const own = new Map();
  const notebooks = new Map();
  const put = (map, key, field, register) => {
    const fields = map.get(key) ?? {};
    if (wins(register, fields[field])) fields[field] = register;
    map.set(key, fields);
  };
  for (const { person, entry } of logs) {
    if (entry.kind === 'content') {
      const list = content.get(entry.note) ?? [];
      list.push(bytes(entry.update));
      content.set(entry.note, list);
    } else if (entry.kind === 'f') put(shared, entry.note, entry.field, entry.register);
    else if (entry.kind === 'u') put(own, `${person} ${entry.note}`, entry.field, entry.register);
    else put(notebooks, entry.notebook, entry.field, entry.register);
  }
  return {
    content: (id) => {
      const doc = docFrom(content.get(id) ?? []);
      const result = contentOf(doc);
      doc.destroy();
      return result;
    },
    f: (id) => shared.get(id) ?? {},
    u: (person, id) => own.get(`${person} ${id}`) ?? {},
    notebook: (id) => notebooks.get(id) ?? {},
  };
}

/**
 * Answers the list of disagreements; empty when everything converged. `people` maps each
 * person to { view (the service's), devices: [{ label, snapshot }] }.
 */
export function compare(people, expected) {
  const problems = [];
  const say = (text) => {
    if (problems.length < 40) problems.push(text);
  };
  const sharedCopies = new Map();
  for (const [person, { view, devices }] of people) {
    for (const [id, note] of view.notes) {
      if (canon(note.content) !== canon(expected.content(id))) {
        say(
          `service (${person}) note ${id}: content ${canon(note.content)} lacks or differs from what devices made: ${canon(expected.content(id))}`,
        );
      }
      if (canon(note.f) !== canon(expected.f(id))) {
        say(
          `service (${person}) note ${id}: fields ${canon(note.f)}, devices set ${canon(expected.f(id))}`,
        );
      }
      if (canon(note.u) !== canon(expected.u(person, id))) {
        say(
          `service (${person}) note ${id}: own fields ${canon(note.u)}, devices set ${canon(expected.u(person, id))}`,
        );
      }
      const copy = canon({ f: note.f, content: note.content });
      const other = sharedCopies.get(id);
      if (other && other.copy !== copy)
        say(`note ${id}: ${person} and ${other.person} hold different copies`);
      sharedCopies.set(id, { person, copy });
    }
    for (const [id, notebook] of view.notebooks) {
      if (canon(notebook.f) !== canon(expected.notebook(id))) {
        say(
          `service (${person}) notebook ${id}: ${canon(notebook.f)}, devices set ${canon(expected.notebook(id))}`,
        );
      }
    }
    for (const { label, snapshot } of devices) {
      const notes = new Map(snapshot.notes.map((note) => [note.id, note]));
      for (const id of view.notes.keys()) if (!notes.has(id)) say(`${label}: lacks note ${id}`);
      for (const [id, note] of notes) {
        const theirs = view.notes.get(id);
        if (!theirs) {
          say(`${label}: holds note ${id}, which the service does not give ${person}`);
          continue;
        }
        if (
          note.dirty !== 0 ||
          !note.known ||
          Object.keys(note.pf).length ||
          Object.keys(note.pu).length
        ) {
          say(
            `${label}: note ${id} still pending (dirty ${note.dirty}, known ${note.known}, pf ${canon(note.pf)}, pu ${canon(note.pu)})`,
          );
        }
        if (canon(note.content) !== canon(theirs.content)) {
          say(
            `${label}: note ${id} content ${canon(note.content)}, service ${canon(theirs.content)}`,
          );
        }
        if (note.live && canon(note.live) !== canon(note.content)) {
          say(
            `${label}: note ${id} open document ${canon(note.live)} differs from its state ${canon(note.content)}`,
          );
        }
        if (canon(note.f) !== canon(theirs.f))
          say(`${label}: note ${id} fields ${canon(note.f)}, service ${canon(theirs.f)}`);
        if (canon(note.u) !== canon(theirs.u))
          say(`${label}: note ${id} own fields ${canon(note.u)}, service ${canon(theirs.u)}`);
      }
      const notebooks = new Map(snapshot.notebooks.map((nb) => [nb.id, nb]));
      for (const id of view.notebooks.keys())
        if (!notebooks.has(id)) say(`${label}: lacks notebook ${id}`);
      for (const [id, notebook] of notebooks) {
        const theirs = view.notebooks.get(id);
        if (!theirs)
          say(`${label}: holds notebook ${id}, which the service does not give ${person}`);
        else if (canon(notebook.f) !== canon(theirs.f))
          say(`${label}: notebook ${id} ${canon(notebook.f)}, service ${canon(theirs.f)}`);
        if (!notebook.known || Object.keys(notebook.pf).length)
          say(`${label}: notebook ${id} still pending`);
      }
    }
  }
  return problems;
}
