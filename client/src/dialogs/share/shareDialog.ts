import { apiRequest } from '../../account/apiRequest';
import { failureMessage } from '../../account/failureMessage';
import type { NoteRecord, NotebookRecord, Person } from '../../model/records';
import { currentUser } from '../../model/user';
import { noteMap, notebookMap } from '../../store/workingSet';
import type { DialogKit } from '../kit';

export type SharedKind = 'note' | 'notebook';

/** What GET of a share path answers. */
export interface ShareReply {
  canShare: boolean;
  people: Person[];
  invites: { id: string; email: string; role: string }[];
}

/** Delay before the e-mail field takes focus, so that the dialog has been shown and laid out. */
const FOCUS_DELAY_MS = 30;

const ROLE_CHOICES = [
  ['editor', 'Can edit'],
  ['viewer', 'Can view'],
] as const;

/** Any role but "viewer" counts as an editor's. */
const roleOf = (role: string): 'editor' | 'viewer' => (role === 'viewer' ? 'viewer' : 'editor');
const roleLabel = (role: string): string => (roleOf(role) === 'viewer' ? 'Can view' : 'Can edit');

function roleChoice({ ui }: DialogKit, label: string, chosen: string): HTMLSelectElement {
  const select = ui.el(
    'select',
    { class: 'input narrow', 'aria-label': label },
    ROLE_CHOICES.map(([value, text]) => ui.el('option', { value }, text)),
  );
  select.value = roleOf(chosen);
  return select;
}

function replyOf(answer: unknown): ShareReply {
  const reply = (
    typeof answer === 'object' && answer !== null ? answer : {}
  ) as Partial<ShareReply>;
  return {
    canShare: reply.canShare === true,
    people: Array.isArray(reply.people) ? reply.people : [],
    invites: Array.isArray(reply.invites) ? reply.invites : [],
  };
}

function personRow(
  { ui }: DialogKit,
  avatar: Node,
  name: string,
  detail: string,
  ...end: (Node | null)[]
): HTMLElement {
  const { el } = ui;
  return el(
    'div',
    { class: 'row person' },
    avatar,
    el(
      'div',
      { class: 'grow' },
      el('div', null, name),
      detail && el('div', { class: 'muted small' }, detail),
    ),
    end,
  );
}

/**
 * The dialog that shares a note or a notebook: invitations by e-mail, the members with their
 * roles, removing people and leaving. The notes service decides who may do what; the list always
 * shows what it last said.
 */
export function shareDialog(kit: DialogKit, kind: SharedKind, id: string, label: string): void {
  const { el, clear, dialog, toast, icon, iconBtn, initials } = kit.ui;
  const avatarOf = (text: string): HTMLElement =>
    el('span', { class: 'avatar sm', 'aria-hidden': 'true' }, text);
  const path = `/api/${kind}s/${encodeURIComponent(id)}/share`;
  const memberPath = (sub: string): string => `${path}/${encodeURIComponent(sub)}`;

  const email = el('input', {
    type: 'email',
    class: 'input',
    placeholder: 'Email address',
    'aria-label': 'Email address',
    autocomplete: 'email',
  });
  const role = roleChoice(kit, 'What they can do', 'editor');
  const form = el(
    'form',
    {
      class: 'share-form',
      onsubmit: (event: SubmitEvent) => (event.preventDefault(), void invite()),
    },
    email,
    role,
    el('button', { type: 'submit', class: 'btn' }, 'Invite'),
  );
  const list = el('div', { class: 'people-list' }, 'Loading…');

  /** Only the answer of the latest load is drawn. */
  let loads = 0;

  const load = async (): Promise<void> => {
    const mine = ++loads;
    let reply: ShareReply;
    try {
      reply = replyOf(await apiRequest('GET', path));
    } catch (failure) {
      if (mine !== loads) return;
      clear(
        list,
        el(
          'div',
          { class: 'muted' },
          navigator.onLine
            ? failureMessage(failure)
            : "You're offline. Sharing needs a connection.",
        ),
      );
      return;
    }
    if (mine !== loads) return;
    form.hidden = !reply.canShare;
    clear(
      list,
      ownerRow(),
      reply.people.map((p) => memberRow(p, reply.canShare)),
      reply.invites.map(inviteRow),
    );
  };

  const ownerRow = (): HTMLElement => {
    const record: NoteRecord | NotebookRecord | undefined =
      kind === 'note' ? noteMap.get(id) : notebookMap.get(id);
    const owner = record?.owner ?? '';
    const entry = record?.people.find((p) => p.sub === owner);
    const isMe = owner !== '' && owner === currentUser.sub;
    const name = isMe ? `${currentUser.name} (you)` : entry?.name || 'Owner';
    const address = isMe ? currentUser.email : entry?.email || '';
    const letters = isMe
      ? initials(entry?.name || currentUser.name, entry?.email || currentUser.email)
      : initials(entry?.name ?? '', entry?.email ?? '');
    return personRow(
      kit,
      avatarOf(letters),
      name,
      address,
      el('span', { class: 'muted small role' }, 'Owner'),
    );
  };

  const memberRow = (person: Person, canShare: boolean): HTMLElement => {
    const name = String(person.name ?? '');
    const address = String(person.email ?? '');
    // Someone without a name is named by their address in the controls' labels.
    const called = name || address;
    let control: HTMLElement;
    if (canShare) {
      const choice = roleChoice(kit, `What ${called} can do`, person.role);
      let held = choice.value;
      choice.addEventListener('change', async () => {
        const wanted = choice.value;
        try {
          await apiRequest('PATCH', memberPath(person.sub), { role: wanted });
          held = wanted;
        } catch (failure) {
          // The control shows the role that holds, not the one refused.
          choice.value = held;
          toast(failureMessage(failure));
        }
      });
      control = choice;
    } else {
      control = el('span', { class: 'muted small role' }, roleLabel(person.role));
    }
    const removable = canShare || person.me;
    return personRow(
      kit,
      avatarOf(initials(name, address)),
      person.me ? `${name} (you)` : name,
      address,
      control,
      removable
        ? iconBtn('close', person.me ? 'Leave' : `Remove ${called}`, () => void remove(person.sub))
        : null,
    );
  };

  const inviteRow = (invitation: ShareReply['invites'][number]): HTMLElement =>
    el(
      'div',
      { class: 'row person pending' },
      el('span', { class: 'avatar sm', 'aria-hidden': 'true' }, icon('mail', 18)),
      el(
        'div',
        { class: 'grow' },
        el('div', null, String(invitation.email ?? '')),
        el(
          'div',
          { class: 'muted small' },
          `Invited · ${roleOf(invitation.role) === 'viewer' ? 'can view' : 'can edit'} · waiting for them to accept`,
        ),
      ),
      iconBtn('close', 'Cancel the invitation', () => void cancelInvite(invitation.id)),
    );

  const invite = async (): Promise<void> => {
    const address = email.value.trim();
    if (!address) return;
    try {
      await apiRequest('POST', path, { email: address, role: role.value });
    } catch (failure) {
      toast(failureMessage(failure));
      return;
    }
    toast(`Invitation sent to ${address}`);
    email.value = '';
    await load();
  };

  const remove = async (sub: string): Promise<void> => {
    try {
      await apiRequest('DELETE', memberPath(sub));
    } catch (failure) {
      toast(failureMessage(failure));
      return;
    }
    await load();
    // The sync brings the new members, or takes the note away from someone who left.
    await kit.runSync();
  };

  const cancelInvite = async (inviteId: string): Promise<void> => {
    try {
      await apiRequest('DELETE', `/api/invites/${encodeURIComponent(inviteId)}`);
    } catch (failure) {
      toast(failureMessage(failure));
      return;
    }
    await load();
  };

  dialog({
    title: `Share "${label}"`,
    cls: 'share',
    body: [
      form,
      el(
        'p',
        { class: 'muted small' },
        kind === 'notebook'
          ? 'Everyone you add sees every note in this notebook, and new notes added to it.'
          : 'They see this note and its changes as you type.',
      ),
      el(
        'p',
        { class: 'muted small' },
        'They accept with the Marlix ID that has this email address (they can make one for free). Nobody else can see it.',
      ),
      list,
    ],
    onClose: () => void kit.runSync(),
  });
  setTimeout(() => {
    if (email.isConnected) email.focus();
  }, FOCUS_DELAY_MS);
  void load();
}
