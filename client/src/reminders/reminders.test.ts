import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as plugins from '../bridge/testing/phonePluginFakes';
import {
  installPhone,
  installShell,
  resetPlatform,
  type FakeShell,
} from '../bridge/testing/platformFakes';
import { notificationId } from '../bridge';
import type { NoteRecord, RegisterMap } from '../model';
import { setNoteField } from '../model';
import { normalise } from '../model/search';
import { noteMap } from '../store/workingSet';
import { FIRED_ITEM, markFired, readFired } from './firedMap';
import { fromServer } from './fromServer';
import { resetSchedule, schedule, waitingKeys } from './schedule';
import { startReminders } from './startReminders';

vi.mock('../store/notesStore', () => ({
  putNote: vi.fn(async () => undefined),
  putNotebook: vi.fn(async () => undefined),
}));
vi.mock('@capacitor/local-notifications', async () =>
  (await import('../bridge/testing/pluginMocks')).pluginModule('local-notifications'),
);

const NOW = Date.UTC(2024, 4, 1, 12);
const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const iso = (ms: number): string => new Date(ms).toISOString();

interface Fixture {
  at?: string | null;
  repeat?: string;
  binned?: boolean;
  archived?: boolean;
  title?: string;
}

function putNoteWith(id: string, fixture: Fixture = {}): NoteRecord {
  const f: RegisterMap = {
    binned: { v: fixture.binned ?? false, t: 1 },
    reminder: {
      v:
        fixture.at === null
          ? null
          : { at: fixture.at ?? iso(NOW), repeat: fixture.repeat ?? 'none' },
      t: 1,
    },
  };
  const title = fixture.title ?? `Note ${id}`;
  const note: NoteRecord = {
    id,
    owner: 'me',
    role: 'owner',
    created: 0,
    edited: 0,
    f,
    u: { archived: { v: fixture.archived ?? false, t: 1 } },
    pf: {},
    pu: {},
    state: new Uint8Array([0, 0]),
    acked: new Uint8Array([0]),
    dirty: 0,
    preview: { title, text: '', items: [], files: [], search: normalise(title) },
    people: [],
    bytes: 0,
    known: true,
  } as NoteRecord;
  noteMap.set(id, note);
  return note;
}

let shell: FakeShell;
const notified = (): unknown[] =>
  shell.calls.filter((call) => call.cmd === 'notify').map((call) => call.args);
const toastTexts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'],
  });
  vi.setSystemTime(NOW);
  localStorage.clear();
  shell = installShell();
  location.hash = '';
});

afterEach(() => {
  // The toast container outlives the body's children; empty it for the next test.
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
  resetSchedule();
  noteMap.clear();
  document.body.replaceChildren();
  resetPlatform();
  vi.useRealTimers();
});

describe('the 25-hour window', () => {
  it.each([
    { what: 'due 30 seconds ago', offset: -30_000, fires: true },
    { what: 'due a minute ago to the millisecond', offset: -MINUTE, fires: true },
    { what: 'due 2 minutes ago', offset: -2 * MINUTE, fires: false },
    { what: 'due in an hour', offset: HOUR, fires: true },
    { what: 'due exactly 25 hours ahead', offset: 25 * HOUR, fires: true },
    { what: 'due 26 hours ahead', offset: 26 * HOUR, fires: false },
  ])('$what', async ({ offset, fires }) => {
    putNoteWith('n1', { at: iso(NOW + offset) });
    await schedule();
    expect(waitingKeys()).toEqual(fires ? [`n1@${iso(NOW + offset)}`] : []);
    // Only the timer fires it: nothing shows before it runs out.
    if (offset > 0) {
      vi.advanceTimersByTime(offset - 1);
      expect(notified()).toEqual([]);
    }
    vi.advanceTimersByTime(offset > 0 ? 1 : 0);
    expect(notified()).toEqual(
      fires ? [{ title: 'Note n1', body: 'Reminder from Marlix Notes' }] : [],
    );
  });

  it.each([
    { what: 'a time that does not parse', fixture: { at: 'next Tuesday' } },
    { what: 'an empty time', fixture: { at: '' } },
    { what: 'no reminder', fixture: { at: null } },
    { what: 'a note in the bin', fixture: { binned: true } },
  ])('skips $what instead of firing it at once', async ({ fixture }) => {
    putNoteWith('n1', fixture);
    await schedule();
    vi.runOnlyPendingTimers();
    expect(waitingKeys()).toEqual([]);
    expect(notified()).toEqual([]);
    expect(toastTexts()).toEqual([]);
  });

  it('fires archived notes too, with the title the note has when the timer runs', async () => {
    const note = putNoteWith('n1', { archived: true, at: iso(NOW + MINUTE), title: 'Old' });
    await schedule();
    note.preview = { ...note.preview, title: 'Call the bank' };
    vi.advanceTimersByTime(MINUTE);
    expect(notified()).toEqual([{ title: 'Call the bank', body: 'Reminder from Marlix Notes' }]);
    expect(toastTexts()).toEqual(['Reminder: Call the bank']);
  });

  it('the hourly run sets the timer once a reminder comes within 25 hours', async () => {
    putNoteWith('n1', { at: iso(NOW + 26 * HOUR) });
    const stop = startReminders();
    try {
      expect(waitingKeys()).toEqual([]);
      vi.advanceTimersByTime(HOUR);
      expect(waitingKeys()).toEqual([`n1@${iso(NOW + 26 * HOUR)}`]);
      vi.advanceTimersByTime(25 * HOUR + 1);
      expect(notified()).toHaveLength(1);
    } finally {
      stop();
    }
  });

  it('a note restored from the bin is scheduled 500 ms after the change', async () => {
    const note = putNoteWith('n1', { binned: true, at: iso(NOW + HOUR) });
    const stop = startReminders();
    try {
      setNoteField(note, 'binned', false);
      vi.advanceTimersByTime(499);
      expect(waitingKeys()).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(waitingKeys()).toEqual([`n1@${iso(NOW + HOUR)}`]);
      // And back into the bin: the timer goes with the next run.
      setNoteField(note, 'binned', true);
      vi.advanceTimersByTime(500);
      expect(waitingKeys()).toEqual([]);
    } finally {
      stop();
    }
  });
});

describe('repeats and moved times', () => {
  it('a daily reminder fires once; the next day brings nothing unless its time changes', async () => {
    const note = putNoteWith('n1', { at: iso(NOW - 10_000), repeat: 'daily' });
    const stop = startReminders();
    try {
      vi.advanceTimersByTime(0);
      expect(notified()).toHaveLength(1);
      vi.advanceTimersByTime(DAY);
      expect(notified()).toHaveLength(1);

      // Moving the time makes a new occurrence, which fires although the old one did.
      setNoteField(note, 'reminder', { at: iso(Date.now() + MINUTE), repeat: 'daily' });
      vi.advanceTimersByTime(500 + MINUTE);
      expect(notified()).toHaveLength(2);
    } finally {
      stop();
    }
  });

  it('moving a reminder cancels the timer of its old time', async () => {
    const note = putNoteWith('n1', { at: iso(NOW + HOUR) });
    const stop = startReminders();
    try {
      setNoteField(note, 'reminder', { at: iso(NOW + 2 * HOUR), repeat: 'none' });
      vi.advanceTimersByTime(500);
      expect(waitingKeys()).toEqual([`n1@${iso(NOW + 2 * HOUR)}`]);
      vi.advanceTimersByTime(HOUR);
      expect(notified()).toEqual([]);
    } finally {
      stop();
    }
  });
});

describe('the fired set', () => {
  it('a reminder fired before a reload does not fire again after it', async () => {
    putNoteWith('n1', { at: iso(NOW - 10_000) });
    await schedule();
    vi.advanceTimersByTime(0);
    expect(notified()).toHaveLength(1);

    resetSchedule(); // a fresh page: no timers, only what local storage remembers
    await schedule();
    vi.runOnlyPendingTimers();
    expect(notified()).toHaveLength(1);
    expect(Object.keys(readFired())).toEqual([`n1@${iso(NOW - 10_000)}`]);
  });

  it('keeps entries for seven days and drops older ones at the next write', () => {
    localStorage.setItem(
      FIRED_ITEM,
      JSON.stringify({
        'old@a': NOW - 7 * DAY - 1,
        'edge@a': NOW - 7 * DAY,
        'recent@a': NOW - DAY,
      }),
    );
    markFired('new@a');
    expect(readFired()).toEqual({ 'edge@a': NOW - 7 * DAY, 'recent@a': NOW - DAY, 'new@a': NOW });
  });

  it.each(['not json', '[1,2]', 'null', '"text"'])(
    'an unreadable item (%s) counts as nothing fired and is replaced',
    (stored) => {
      localStorage.setItem(FIRED_ITEM, stored);
      expect(readFired()).toEqual({});
      markFired('n1@t');
      expect(JSON.parse(localStorage.getItem(FIRED_ITEM)!)).toEqual({ 'n1@t': NOW });
    },
  );

  it('a storage that refuses writes does not stop the reminder from showing', async () => {
    putNoteWith('n1', { at: iso(NOW) });
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    try {
      await schedule();
      vi.advanceTimersByTime(0);
      expect(notified()).toHaveLength(1);
    } finally {
      setItem.mockRestore();
    }
  });
});

describe('the live message and the timer', () => {
  const at = iso(NOW + MINUTE);
  const message = (fields: Record<string, unknown> = {}) => ({
    t: 'reminder',
    note: 'n1',
    at,
    title: 'From the service',
    ...fields,
  });

  it('the timer first: the live message that follows shows nothing', async () => {
    putNoteWith('n1', { at });
    await schedule();
    vi.advanceTimersByTime(MINUTE);
    fromServer(message());
    expect(notified()).toEqual([{ title: 'Note n1', body: 'Reminder from Marlix Notes' }]);
    expect(toastTexts()).toEqual(['Reminder: Note n1']);
  });

  it('the live message first: the timer that follows shows nothing', async () => {
    putNoteWith('n1', { at });
    await schedule();
    fromServer(message());
    expect(toastTexts()).toEqual(['Reminder: From the service']);
    vi.advanceTimersByTime(MINUTE);
    expect(notified()).toEqual([{ title: 'From the service', body: 'Reminder from Marlix Notes' }]);
    // The toast went after its 15 seconds; the timer brought no new one.
    expect(toastTexts()).toEqual([]);
  });

  it('the same time written another way is the same occurrence', async () => {
    const stored = '2024-05-01T12:01:00Z';
    putNoteWith('n1', { at: stored });
    await schedule();
    fromServer(message({ at: '2024-05-01T12:01:00.000Z' }));
    vi.advanceTimersByTime(MINUTE);
    expect(notified()).toHaveLength(1);
  });

  it('an empty title gives "Reminder" and the toast "Reminder: a note"', () => {
    fromServer(message({ title: '' }));
    expect(notified()).toEqual([{ title: 'Reminder', body: 'Reminder from Marlix Notes' }]);
    expect(toastTexts()).toEqual(['Reminder: a note']);
  });

  it.each([
    { what: 'another type', value: { t: 'changed', note: 'n1', at } },
    { what: 'no note', value: { t: 'reminder', at } },
    { what: 'no time', value: { t: 'reminder', note: 'n1' } },
    { what: 'not an object', value: 'reminder' },
  ])('ignores a message with $what', ({ value }) => {
    fromServer(value);
    expect(notified()).toEqual([]);
    expect(readFired()).toEqual({});
  });

  it('the toast\'s "Open" routes to the note', () => {
    fromServer(message());
    const open = [...document.querySelectorAll<HTMLButtonElement>('.toast-act')];
    expect(open.map((button) => button.textContent)).toEqual(['Open']);
    open[0]!.click();
    expect(location.hash).toBe('#/note/n1');
  });

  it('on a phone the message only marks the reminder fired', () => {
    resetPlatform();
    installPhone('android');
    fromServer(message());
    expect(readFired()).toEqual({ [`n1@${at}`]: NOW });
    expect(toastTexts()).toEqual([]);
  });
});

describe('the phone hands reminders to its own notifications', () => {
  beforeEach(() => {
    plugins.resetPluginFakes();
    resetPlatform();
    installPhone('ios');
  });

  it('schedules each new reminder once, with no horizon, and cancels the ones that went', async () => {
    const far = iso(NOW + 30 * DAY);
    const note = putNoteWith('n1', { at: far, title: 'Passport' });
    putNoteWith('n2', { at: iso(NOW + HOUR) });
    const { schedule: scheduled, cancel } = plugins.fakes.LocalNotifications;
    await schedule();
    expect(scheduled).toHaveBeenCalledTimes(1);
    expect(scheduled.mock.calls[0]![0]).toEqual({
      notifications: [
        {
          id: notificationId(`n1@${far}`),
          title: 'Passport',
          body: 'Reminder from Marlix Notes',
          schedule: { at: new Date(NOW + 30 * DAY), allowWhileIdle: true },
          extra: { note: 'n1' },
        },
        expect.objectContaining({ id: notificationId(`n2@${iso(NOW + HOUR)}`) }),
      ],
    });

    await schedule(); // nothing new: nothing scheduled again
    expect(scheduled).toHaveBeenCalledTimes(1);

    note.f = { ...note.f, binned: { v: true, t: 2 } };
    await schedule();
    expect(cancel).toHaveBeenCalledWith({ notifications: [{ id: notificationId(`n1@${far}`) }] });
    expect(scheduled).toHaveBeenCalledTimes(1);
  });

  it('a tapped notification routes to its note', async () => {
    const stop = startReminders();
    try {
      await vi.waitFor(() =>
        expect(plugins.fakes.notifications.count('localNotificationActionPerformed')).toBe(1),
      );
      plugins.fakes.notifications.emit('localNotificationActionPerformed', {
        notification: { extra: { note: 'n7' } },
      });
      expect(location.hash).toBe('#/note/n7');
    } finally {
      stop();
    }
  });
});
