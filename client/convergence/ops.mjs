/** The choice of the next operation for a device, from the run's seeded generator. */

const COLOURS = ['default', 'red', 'blue', 'yellow', 'green'];
const TAGS = ['home', 'work', 'trip'];

/** Limits that keep a run's notes few enough to be edited concurrently. */
const MAX_NOTES = 12;
const MAX_NOTEBOOKS = 6;

/**
 * The next operation for a device, from what it has now. `rules` says which notebooks the
 * device may move notes into and change: `shared` is a notebook whose notes stay in it, so that
 * nobody loses a note while someone else edits it.
 */
export function nextOp(random, ids, rules) {
  const notes = ids.notes;
  const ownNotebooks = ids.notebooks.filter((nb) => nb.owner === rules.sub && !nb.deleted);
  const changeable = ownNotebooks.filter((nb) => nb.id !== rules.shared);
  const targets = [null, ...ownNotebooks.map((nb) => nb.id)];
  if (rules.shared && ids.notebooks.some((nb) => nb.id === rules.shared)) {
    if (!targets.includes(rules.shared)) targets.push(rules.shared);
  }
  const roll = random.int(100);
  if (notes.length === 0 || (roll < 8 && notes.length < MAX_NOTES)) {
    return {
      t: 'createNote',
      kind: random.chance(0.3) ? 'list' : 'note',
      notebook: random.pick(targets),
      seed: random.seed(),
    };
  }
  // Half the changes go to a note the device changed lately, often one whose push is away.
  const recent = (rules.recent ?? []).filter((id) => notes.includes(id));
  const note = recent.length > 0 && random.chance(0.5) ? random.pick(recent) : random.pick(notes);
  if (roll < 28) return { t: 'title', note, seed: random.seed() };
  if (roll < 46) return { t: 'body', note, seed: random.seed() };
  if (roll < 58) return { t: 'items', note, seed: random.seed() };
  if (roll < 70) return fieldOp(random, note, ids, rules, targets);
  if (roll < 78) return userFieldOp(random, note);
  if (roll < 81 && ids.notebooks.length < MAX_NOTEBOOKS) {
    return { t: 'createNotebook', name: `Book ${random.int(100)}` };
  }
  if (roll < 85 && changeable.length > 0) {
    const notebook = random.pick(changeable).id;
    return random.chance(0.8)
      ? { t: 'notebookField', notebook, name: 'name', value: `Book ${random.int(100)}` }
      : { t: 'notebookField', notebook, name: 'deleted', value: true };
  }
  if (roll < 92) {
    const open = ids.open.filter((id) => notes.includes(id));
    return open.length > 0 && random.chance(0.5)
      ? { t: 'close', note: random.pick(open) }
      : { t: 'open', note };
  }
  return { t: 'sync' };
}

function fieldOp(random, note, ids, rules, targets) {
  const name = random.pick(['colour', 'binned', 'notebook', 'reminder', 'kind']);
  switch (name) {
    case 'colour':
      return { t: 'field', note, name, value: random.pick(COLOURS) };
    case 'binned':
      return { t: 'field', note, name, value: random.chance(0.3) };
    case 'kind':
      return { t: 'field', note, name, value: random.chance(0.5) ? 'list' : 'note' };
    case 'reminder':
      return {
        t: 'field',
        note,
        name,
        value: random.chance(0.3)
          ? null
          : { at: `2099-0${1 + random.int(9)}-1${random.int(10)}T09:00:00.000Z`, repeat: 'none' },
      };
    default: {
      // A note in the shared notebook stays there; one elsewhere may move, also into it.
      if (rules.shared && ids.noteNotebooks[note] === rules.shared) {
        return { t: 'field', note, name: 'colour', value: random.pick(COLOURS) };
      }
      return { t: 'field', note, name: 'notebook', value: random.pick(targets) };
    }
  }
}

function userFieldOp(random, note) {
  const name = random.pick(['pinned', 'archived', 'tags']);
  if (name === 'tags') {
    return { t: 'userField', note, name, value: TAGS.filter(() => random.chance(0.4)) };
  }
  return { t: 'userField', note, name, value: random.chance(0.5) };
}
