import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, json, type SentRequest } from '../../account/testing/fakeFetch';
import { person, sketchNote, sketchNotebook } from '../../library/testing/notes';
import { setCurrentUser } from '../../model/user';
import { noteMap, notebookMap } from '../../store/workingSet';
import { clearPage, openDialog, testKit, toastTexts } from '../testing/kit';
import type { ShareReply } from './shareDialog';
import { shareNote, shareNotebook } from './shareEntries';

const OWNER_REPLY: ShareReply = {
  canShare: true,
  people: [
    { ...person('bob', 'Bob Baker', 'editor'), email: 'bob@example.org' },
    { ...person('cy', '', 'viewer'), email: 'cy@example.org' },
  ],
  invites: [{ id: 'inv/1', email: 'dee@example.org', role: 'viewer' }],
};

const MEMBER_REPLY: ShareReply = {
  canShare: false,
  people: [person('me', 'Ada Lovelace', 'viewer', true), person('bob', 'Bob Baker', 'editor')],
  invites: [{ id: 'inv-2', email: 'dee@example.org', role: 'editor' }],
};

/** The service: GET answers the reply of the moment, other calls `change`. */
function service(
  reply: () => ShareReply,
  change: (r: SentRequest) => Response = () => new Response(null, { status: 204 }),
) {
  return fakeFetch((request) => (request.method === 'GET' ? json(200, reply()) : change(request)));
}

const body = (request: SentRequest) =>
  typeof request.body === 'string' ? JSON.parse(request.body) : undefined;
const rows = () =>
  [...openDialog().querySelectorAll('.person')].map((row) =>
    [...row.querySelectorAll('.grow > div, .role, select, button')].map((node) =>
      node instanceof HTMLSelectElement
        ? `[${node.getAttribute('aria-label')}: ${node.value}]`
        : node instanceof HTMLButtonElement
          ? `(${node.getAttribute('aria-label')})`
          : node.textContent,
    ),
  );
const button = (label: string) =>
  openDialog().querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!;
const loaded = () =>
  vi.waitFor(() =>
    expect(openDialog().querySelector('.people-list')?.textContent).not.toBe('Loading…'),
  );

let kit: ReturnType<typeof testKit>;

beforeEach(() => {
  kit = testKit();
  setCurrentUser({
    sub: 'me',
    name: 'Ada Lovelace',
    email: 'ada@example.org',
    email_verified: true,
  });
  noteMap.clear();
  notebookMap.clear();
});

afterEach(() => {
  clearPage();
  vi.unstubAllGlobals();
});

describe('the share dialog of an owner', () => {
  it('lists the owner, the members with role choices and the pending invitations', async () => {
    const sent = service(() => OWNER_REPLY);
    const note = sketchNote({ id: 'n/1', preview: { title: 'Plans' } });
    shareNote(kit, note);
    expect(openDialog().querySelector('h2')?.textContent).toBe('Share "Plans"');
    await loaded();
    expect(sent.map((r) => [r.method, r.url])).toEqual([['GET', '/api/notes/n%2F1/share']]);
    expect(rows()).toEqual([
      ['Ada Lovelace (you)', 'ada@example.org', 'Owner'],
      ['Bob Baker', 'bob@example.org', '[What Bob Baker can do: editor]', '(Remove Bob Baker)'],
      // Someone without a name is named by their address in the labels.
      ['', 'cy@example.org', '[What cy@example.org can do: viewer]', '(Remove cy@example.org)'],
      [
        'dee@example.org',
        'Invited · can view · waiting for them to accept',
        '(Cancel the invitation)',
      ],
    ]);
    expect(openDialog().querySelector<HTMLFormElement>('form.share-form')!.hidden).toBe(false);
    expect(openDialog().textContent).toContain('They see this note and its changes as you type.');
  });

  it('invites a trimmed address and lists it; a blank address sends nothing', async () => {
    let reply = { ...OWNER_REPLY, invites: [] as ShareReply['invites'] };
    const sent = service(
      () => reply,
      () => {
        reply = { ...reply, invites: [{ id: 'i3', email: 'eve@example.org', role: 'viewer' }] };
        return new Response(null, { status: 204 });
      },
    );
    shareNote(kit, sketchNote({ id: 'n1' }));
    await loaded();
    const email = openDialog().querySelector<HTMLInputElement>('input[type="email"]')!;
    const form = openDialog().querySelector<HTMLFormElement>('form')!;
    email.value = '   ';
    form.requestSubmit();
    expect(sent.filter((r) => r.method === 'POST')).toHaveLength(0);

    email.value = '  eve@example.org ';
    openDialog().querySelector<HTMLSelectElement>('select[aria-label="What they can do"]')!.value =
      'viewer';
    form.requestSubmit();
    await vi.waitFor(() => expect(rows().at(-1)?.[0]).toBe('eve@example.org'));
    const post = sent.find((r) => r.method === 'POST')!;
    expect([post.url, body(post)]).toEqual([
      '/api/notes/n1/share',
      { email: 'eve@example.org', role: 'viewer' },
    ]);
    expect(toastTexts()).toEqual(['Invitation sent to eve@example.org']);
    expect(email.value).toBe('');
  });

  it.each([
    [
      'a refused change',
      () => json(403, { error: "Only the note's owner can share it." }),
      'editor',
      ["Only the note's owner can share it."],
    ],
    [
      'no answer',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'editor',
      ['Failed to fetch'],
    ],
    ['an accepted change', () => new Response(null, { status: 204 }), 'viewer', []],
  ])(
    'after %s the role control shows the role that holds',
    async (_case, answer, shown, toasts) => {
      const sent = service(() => OWNER_REPLY, answer);
      shareNote(kit, sketchNote({ id: 'n1' }));
      await loaded();
      const choice = openDialog().querySelector<HTMLSelectElement>(
        'select[aria-label="What Bob Baker can do"]',
      )!;
      choice.value = 'viewer';
      choice.dispatchEvent(new Event('change'));
      await vi.waitFor(() => expect(sent.filter((r) => r.method === 'PATCH')).toHaveLength(1));
      await vi.waitFor(() => expect(choice.value).toBe(shown));
      await vi.waitFor(() => expect(toastTexts()).toEqual(toasts));
      const patch = sent.find((r) => r.method === 'PATCH')!;
      expect([patch.url, body(patch)]).toEqual(['/api/notes/n1/share/bob', { role: 'viewer' }]);
      // Nothing is reloaded after a role change.
      expect(sent.filter((r) => r.method === 'GET')).toHaveLength(1);
    },
  );

  it('removes a member, reloads the list and waits for a sync', async () => {
    let reply = OWNER_REPLY;
    const sent = service(
      () => reply,
      () => {
        reply = { ...OWNER_REPLY, people: OWNER_REPLY.people.slice(1) };
        return new Response(null, { status: 204 });
      },
    );
    shareNotebook(kit, sketchNotebook('nb1', 'Work'));
    await loaded();
    expect(openDialog().textContent).toContain('Everyone you add sees every note in this notebook');
    button('Remove Bob Baker').click();
    await vi.waitFor(() => expect(kit.runSync).toHaveBeenCalledTimes(1));
    expect(rows().map((row) => row[0])).not.toContain('Bob Baker');
    expect(sent.map((r) => `${r.method} ${r.url}`)).toEqual([
      'GET /api/notebooks/nb1/share',
      'DELETE /api/notebooks/nb1/share/bob',
      'GET /api/notebooks/nb1/share',
    ]);
  });

  it('cancels an invitation and tells a refusal', async () => {
    const sent = service(
      () => OWNER_REPLY,
      () => json(404, { error: "That invitation isn't here." }),
    );
    shareNote(kit, sketchNote({ id: 'n1' }));
    await loaded();
    button('Cancel the invitation').click();
    await vi.waitFor(() => expect(toastTexts()).toEqual(["That invitation isn't here."]));
    expect(sent.map((r) => `${r.method} ${r.url}`)).toEqual([
      'GET /api/notes/n1/share',
      'DELETE /api/invites/inv%2F1',
    ]);
    // The toast is in the dialog, above its backdrop.
    expect(document.querySelector('.toasts')?.parentElement).toBe(openDialog());
  });
});

describe('the share dialog of a member', () => {
  it('shows no form and no role choices, only their own Leave and the invitations', async () => {
    service(() => MEMBER_REPLY);
    const note = sketchNote({
      id: 'n1',
      owner: 'olga',
      role: 'viewer',
      people: [{ ...person('olga', 'Olga Owner', 'owner'), email: 'olga@example.org' }],
    });
    shareNote(kit, note);
    await loaded();
    expect(openDialog().querySelector<HTMLFormElement>('form.share-form')!.hidden).toBe(true);
    expect(openDialog().querySelectorAll('.person select')).toHaveLength(0);
    expect(rows()).toEqual([
      ['Olga Owner', 'olga@example.org', 'Owner'],
      ['Ada Lovelace (you)', 'me@example.org', 'Can view', '(Leave)'],
      ['Bob Baker', 'bob@example.org', 'Can edit'],
      [
        'dee@example.org',
        'Invited · can edit · waiting for them to accept',
        '(Cancel the invitation)',
      ],
    ]);
    expect(openDialog().querySelector('.person .avatar')?.textContent).toBe('OO');
  });

  it('leaves, and shows the refusal of the reload that follows', async () => {
    let left = false;
    const sent = fakeFetch((request) => {
      if (request.method === 'DELETE') {
        left = true;
        return new Response(null, { status: 204 });
      }
      return left ? json(404, { error: "This note isn't here." }) : json(200, MEMBER_REPLY);
    });
    shareNote(kit, sketchNote({ id: 'n1', owner: 'olga', role: 'viewer' }));
    await loaded();
    expect(rows()[0]).toEqual(['Owner', 'Owner']);
    button('Leave').click();
    await vi.waitFor(() => expect(kit.runSync).toHaveBeenCalledTimes(1));
    expect(openDialog().querySelector('.people-list')?.textContent).toBe("This note isn't here.");
    expect(sent.find((r) => r.method === 'DELETE')?.url).toBe('/api/notes/n1/share/me');
  });
});

describe('opening', () => {
  it.each([
    [
      'a note',
      () => shareNote(kit, { ...sketchNote(), known: false }),
      "Sharing works once the note has synced. Check you're online.",
    ],
    [
      'a notebook',
      () => shareNotebook(kit, { ...sketchNotebook('nb1', 'Work'), known: false }),
      "Sharing works once the notebook has synced. Check you're online.",
    ],
  ])('%s the service does not know yet is not shared: a toast and a sync', (_what, open, text) => {
    const sent = fakeFetch(() => json(200, OWNER_REPLY));
    open();
    expect(document.querySelector('dialog')).toBeNull();
    expect(toastTexts()).toEqual([text]);
    expect(kit.runSync).toHaveBeenCalledTimes(1);
    expect(sent).toEqual([]);
  });

  it('titles a notebook without a name "Notebook", focuses the address and syncs on closing', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    try {
      service(() => OWNER_REPLY);
      shareNotebook(kit, sketchNotebook('nb1', ''));
      expect(openDialog().querySelector('h2')?.textContent).toBe('Share "Notebook"');
      vi.advanceTimersByTime(30);
      expect(document.activeElement).toBe(openDialog().querySelector('input[type="email"]'));
    } finally {
      vi.useRealTimers();
    }
    openDialog().querySelector<HTMLButtonElement>('.dlg-head button')!.click();
    expect(kit.runSync).toHaveBeenCalledTimes(1);
  });

  it.each([
    [true, 'The server said 500.'],
    [false, "You're offline. Sharing needs a connection."],
  ])('when the list cannot load (online: %s) it says "%s"', async (online, line) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
    fakeFetch(() => (online ? json(500, {}) : Promise.reject(new TypeError('Failed to fetch'))));
    shareNote(kit, sketchNote({ id: 'n1' }));
    await vi.waitFor(() =>
      expect(openDialog().querySelector('.people-list')?.textContent).toBe(line),
    );
    vi.restoreAllMocks();
  });
});
