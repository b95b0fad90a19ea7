import { apiRequest } from '../account';
import { pendingInvites, setInvites, type InviteEntry } from '../frame/state/frameState';
import { failureText } from '../frame/views/failureText';
import { runSync } from '../sync';
import { el } from '../ui/el';
import { icon } from '../ui/icons';
import { toast } from '../ui/toast';
import { addedToast, invitationText } from './texts';

/** Redraws the list; set by the list module, which draws the banners. */
let redraw: () => void = () => undefined;

export function onInvitesChanged(draw: () => void): void {
  redraw = draw;
}

/**
 * Fetches the invitations addressed to the user and redraws the list. A failure leaves the
 * banners as they were.
 */
export async function loadInvites(): Promise<void> {
  let invites: unknown;
  try {
    invites = await apiRequest<unknown>('GET', '/api/invites');
  } catch {
    return;
  }
  if (!Array.isArray(invites)) return;
  setInvites(invites as InviteEntry[]);
  redraw();
}

async function answer(invite: InviteEntry, reply: 'accept' | 'decline', banner: HTMLElement) {
  const buttons = [...banner.querySelectorAll('button')];
  // One answer per invitation: a second click while the first is on its way does nothing.
  for (const button of buttons) button.disabled = true;
  try {
    await apiRequest('POST', `/api/invites/${encodeURIComponent(invite.id)}/${reply}`);
  } catch (failure) {
    for (const button of buttons) button.disabled = false;
    toast(failureText(failure));
    return;
  }
  setInvites(pendingInvites().filter((entry) => entry.id !== invite.id));
  redraw();
  if (reply === 'decline') return;
  toast(addedToast(invite.kind === 'notebook' ? 'notebook' : 'note'));
  try {
    await runSync();
  } catch (failure) {
    toast(failureText(failure));
  }
}

/** The banner of one invitation, with its answers. */
export function inviteBanner(invite: InviteEntry): HTMLElement {
  const from = invite.from ?? { name: '', email: '' };
  const kind = invite.kind === 'notebook' ? 'notebook' : 'note';
  const banner: HTMLElement = el(
    'div',
    { class: 'banner' },
    icon(kind === 'note' ? 'people' : 'book'),
    el(
      'div',
      null,
      el('strong', null, from.name || from.email || ''),
      invitationText(
        kind,
        String(invite.title ?? ''),
        invite.role === 'viewer' ? 'viewer' : 'editor',
      ),
    ),
    el(
      'div',
      { class: 'banner-actions' },
      el(
        'button',
        {
          type: 'button',
          class: 'btn ghost sm',
          onclick: () => void answer(invite, 'decline', banner),
        },
        'Decline',
      ),
      el(
        'button',
        { type: 'button', class: 'btn sm', onclick: () => void answer(invite, 'accept', banner) },
        'Accept',
      ),
    ),
  );
  return banner;
}
