/**
 * The convergence scenarios: several devices of one account, and two people sharing a
 * notebook, making random changes from a seeded generator while devices go offline, pages are
 * reloaded in the middle of a push and the notes service is killed and started again; then
 * every copy must agree and hold every change. And the page reloaded or closed in the middle
 * of a push, checked on its own.
 */
import { Device, NotesService, removeDir, tempDir } from './harness.mjs';
import { compare, expectedFromLogs, serviceView } from './compare.mjs';
import { seededRandom } from '../src/testing/seededRandom.mjs';
import { nextOp } from './ops.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function within(ms, what, promise) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

async function until(ms, what, check, explain = async () => '') {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms ${await explain()}`);
    await sleep(50);
  }
}

/** A run's world: the service, the devices and the log of every change they made. */
class World {
  constructor({ browser, pageUrl, random, say }) {
    this.browser = browser;
    this.pageUrl = pageUrl;
    this.random = random;
    this.say = say;
    this.dataDir = tempDir('marlix-convergence-');
    this.service = new NotesService(this.dataDir);
    this.devices = [];
    this.logs = [];
    this.rules = new Map();
  }

  async start(people) {
    await this.service.start();
    for (const { sub, devices } of people) {
      for (let i = 1; i <= devices; i++) {
        const device = await Device.create({
          browser: this.browser,
          pageUrl: this.pageUrl,
          service: this.service,
          sub,
          label: `${sub}-${i}`,
          latency: () => Math.floor(Math.random() * 120),
        });
        this.devices.push(device);
        this.rules.set(device, { sub, shared: null, recent: [] });
      }
    }
  }

  async op(device, op) {
    const result = await within(
      20_000,
      `${device.label} ${op.t}`,
      device.eval((d, o) => d.op(o), op),
    );
    for (const entry of result.log) this.logs.push({ person: device.sub, entry });
    return result;
  }

  async ids(device) {
    return within(
      20_000,
      `${device.label} ids`,
      device.eval((d) => d.ids()),
    );
  }

  async randomOp(device) {
    const rules = this.rules.get(device);
    const op = nextOp(this.random, await this.ids(device), rules);
    if (op.note)
      rules.recent = [op.note, ...(rules.recent ?? []).filter((id) => id !== op.note)].slice(0, 3);
    try {
      await this.op(device, op);
    } catch (error) {
      throw new Error(`${device.label} failed ${JSON.stringify(op)}: ${error.message}`);
    }
  }

  async settleDevice(device) {
    return within(
      60_000,
      `${device.label} settle`,
      device.eval((d) => d.settle()),
    );
  }

  /** Everyone online, the service up, and runs until every copy agrees. */
  async converge() {
    if (!this.service.running) await this.service.start();
    for (const device of this.devices) if (device.offline) await device.setOffline(false);
    let problems = [];
    for (let round = 1; round <= 12; round++) {
      for (const device of this.devices) await this.settleDevice(device);
      problems = await this.problems();
      if (problems.length === 0) return round;
    }
    throw new Error(`the copies did not converge:\n  ${problems.join('\n  ')}`);
  }

  async problems() {
    const people = new Map();
    for (const device of this.devices) {
      if (!people.has(device.sub)) {
        const token = await this.service.signIn(device.sub);
        people.set(device.sub, { view: await serviceView(this.service, token), devices: [] });
      }
      const snapshot = await device.eval((d) => d.snapshot());
      people.get(device.sub).devices.push({ label: device.label, snapshot });
    }
    return compare(people, expectedFromLogs(this.logs));
  }

  pageErrors() {
    return this.devices.flatMap((d) => d.errors.map((e) => `${d.label}: ${e}`));
  }

  async close() {
    for (const device of this.devices) await device.close();
    await this.service.kill();
    removeDir(this.dataDir);
  }
}

/**
 * Holds the next push of the device: before it reaches the service, or after the service
 * took it but before its reply arrives; then reloads or closes the page and starts it again.
 */
async function reloadDuringPush(world, device, { reached, close }) {
  const page = device.page;
  let holding = true;
  let held;
  const arrived = new Promise((done) => (held = done));
  const pattern = `${world.service.url}/api/sync`;
  await page.route(pattern, async (route) => {
    if (!holding || route.request().method() !== 'POST') return route.continue();
    if (reached) await route.fetch().catch(() => undefined);
    held();
    // Neither answered nor let through: the page goes while its push is away.
  });
  const { notes } = await world.ids(device);
  if (notes.length > 0) {
    await world.op(device, {
      t: 'title',
      note: world.random.pick(notes),
      seed: world.random.seed(),
    });
  } else {
    await world.op(device, {
      t: 'createNote',
      kind: 'note',
      notebook: null,
      seed: world.random.seed(),
    });
  }
  await device.eval((d) => d.op({ t: 'sync' }));
  await within(20_000, `${device.label} push to hold`, arrived);
  // What was typed before the push is written; the push itself followed that write.
  await until(5_000, `${device.label} saves`, () => device.eval((d) => d.pending().saves === 0));
  holding = false;
  if (close) {
    await page.close();
    await device.openPage();
  } else {
    await page.reload();
    await device.boot();
  }
}

/** When the run's disturbances happen, drawn from its seed. */
function plan(random, ops, devices, { spells, restarts, reloads }) {
  const at = new Map();
  const add = (index, event) => at.set(index, [...(at.get(index) ?? []), event]);
  for (let i = 0; i < spells; i++) {
    const start = random.int(ops);
    const device = random.int(devices);
    add(start, { kind: 'offline', device });
    add(Math.min(ops - 1, start + 5 + random.int(40)), { kind: 'online', device });
  }
  for (let i = 0; i < restarts; i++) {
    const start = random.int(ops);
    add(start, { kind: 'kill' });
    add(Math.min(ops - 1, start + 5 + random.int(20)), { kind: 'start' });
  }
  for (let i = 0; i < reloads; i++) {
    add(random.int(ops), {
      kind: 'reload',
      device: random.int(devices),
      reached: random.chance(0.5),
      close: random.chance(0.5),
    });
  }
  return at;
}

async function disturb(world, event) {
  const device = world.devices[event.device];
  switch (event.kind) {
    case 'offline':
      await device.setOffline(true);
      break;
    case 'online':
      await device.setOffline(false);
      break;
    case 'kill':
      await world.service.kill();
      break;
    case 'start':
      if (!world.service.running) await world.service.start();
      break;
    case 'reload':
      // A held push needs the service and the device's connection.
      if (world.service.running && !device.offline) await reloadDuringPush(world, device, event);
      break;
  }
}

async function randomPhase(world, ops, load) {
  const events = plan(world.random, ops, world.devices.length, load);
  for (let i = 0; i < ops; i++) {
    for (const event of events.get(i) ?? []) await disturb(world, event);
    await world.randomOp(world.random.pick(world.devices));
    const pause = world.random.int(30);
    if (pause > 0) await sleep(pause);
  }
}

/** Two devices with the note open see each other's presence. */
async function checkPresence(world, first, second) {
  const { notes } = await world.ids(first);
  const shared = (await world.ids(second)).notes;
  const note = notes.find((id) => shared.includes(id));
  if (!note) throw new Error(`${first.label} and ${second.label} have no note in common`);
  // Presence sent while a channel is reconnecting is dropped (it renews itself in 15 s), so
  // the check starts once both channels are open again.
  for (const device of [first, second]) {
    await until(70_000, `${device.label} live channel`, async () =>
      device.eval((d) => d.status().live.readyState === 1),
    );
  }
  await world.op(first, { t: 'open', note });
  await world.op(second, { t: 'open', note });
  // Either may have had the note open before the other came: a fresh change is what travels.
  await world.op(second, { t: 'cursor', note, at: 1 });
  const explain = async () =>
    JSON.stringify({
      note,
      [first.label]: first.frames.slice(-25),
      [second.label]: second.frames.slice(-25),
    });
  await until(
    15_000,
    `${first.label} seeing ${second.label}`,
    async () => (await first.eval((d, id) => d.presence(id), note)).includes(second.label),
    explain,
  );
  await world.op(first, { t: 'cursor', note, at: 3 });
  await until(
    15_000,
    `${second.label} seeing ${first.label}`,
    async () => (await second.eval((d, id) => d.presence(id), note)).includes(first.label),
    explain,
  );
}

export const SCENARIOS = {
  /** Three devices of one account. */
  async devices(world, { ops, load }) {
    await world.start([{ sub: 'dev', devices: 3 }]);
    await randomPhase(world, ops, load);
    const rounds = await world.converge();
    await checkPresence(world, world.devices[0], world.devices[1]);
    return `${world.logs.length} logged changes, converged in ${rounds} round(s)`;
  },

  /** Alice on two devices and Bob on one, sharing Alice's notebook. */
  async sharing(world, { ops, load }) {
    await world.start([
      { sub: 'alice', devices: 2 },
      { sub: 'bob', devices: 1 },
    ]);
    const [alice, , bob] = world.devices;
    const { id: shared } = await world.op(alice, { t: 'createNotebook', name: 'Shared' });
    await world.op(alice, { t: 'createNote', kind: 'note', notebook: shared, seed: 1 });
    await world.settleDevice(alice);
    await world.service.call(alice.token, 'POST', `/api/notebooks/${shared}/share`, {
      email: 'bob@example.test',
      role: 'editor',
    });
    const [invite] = await world.service.call(bob.token, 'GET', '/api/invites');
    await world.service.call(bob.token, 'POST', `/api/invites/${invite.id}/accept`);
    for (const device of world.devices) world.rules.get(device).shared = shared;
    await world.converge();

    await randomPhase(world, ops, load);
    await world.converge();
    await checkPresence(world, alice, bob);

    // Alice takes one of her notes out of the shared notebook and renames it: Bob's copy of
    // the note goes, the new name comes.
    const view = await world.ids(alice);
    const hers = await alice.eval((d) => d.snapshot());
    const movable = hers.notes.find(
      (n) => view.noteNotebooks[n.id] === shared && n.owner === alice.sub,
    );
    if (movable)
      await world.op(alice, { t: 'field', note: movable.id, name: 'notebook', value: null });
    await world.op(alice, { t: 'notebookField', notebook: shared, name: 'name', value: 'Ours' });
    const rounds = await world.converge();
    if (movable && (await world.ids(bob)).notes.includes(movable.id)) {
      throw new Error(`${bob.label} still holds the note taken out of the shared notebook`);
    }
    return `${world.logs.length} logged changes, converged in ${rounds} round(s)`;
  },

  /** The page reloaded or closed while its push is away loses nothing that was typed. */
  async reload(world) {
    await world.start([{ sub: 'dev', devices: 2 }]);
    const [device, other] = world.devices;
    const { id: note } = await world.op(device, {
      t: 'createNote',
      kind: 'note',
      notebook: null,
      seed: 7,
    });
    await world.settleDevice(device);
    for (const reached of [false, true]) {
      for (const close of [false, true]) {
        await reloadDuringPush(world, device, { reached, close });
        await world.op(device, { t: 'body', note, seed: world.random.seed() });
      }
    }
    await world.converge();
    const mine = (await device.eval((d) => d.snapshot())).notes.find((n) => n.id === note);
    const theirs = (await other.eval((d) => d.snapshot())).notes.find((n) => n.id === note);
    if (JSON.stringify(mine?.content) !== JSON.stringify(theirs?.content)) {
      throw new Error('the other device does not hold what was typed');
    }
    return `4 pushes interrupted, ${world.logs.length} logged changes kept`;
  },
};

/** Runs one scenario with its seed; answers a line for the report, or fails naming the seed. */
export async function runScenario(name, { browser, pageUrl, seed, ops, load, say }) {
  const world = new World({ browser, pageUrl, random: seededRandom(seed), say });
  try {
    const summary = await SCENARIOS[name](world, { ops, load });
    const errors = world.pageErrors();
    if (errors.length > 0) throw new Error(`errors in the pages:\n  ${errors.join('\n  ')}`);
    return summary;
  } catch (error) {
    error.message = `${name} (seed ${seed}): ${error.message}\n${world.service.log.slice(-2000)}`;
    throw error;
  } finally {
    await world.close();
  }
}
