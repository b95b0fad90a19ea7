import { apiRequest } from '../../account/apiRequest';
import { failureMessage } from '../../account/failureMessage';
import type { DialogKit } from '../kit';

/** One session signed in to the account, as GET "/api/sessions" lists it. */
export interface Session {
  id: string;
  kind: string;
  label: string;
  current: boolean;
  last_used: string;
}

function lastUsed({ ui }: DialogKit, time: string): string | null {
  try {
    return `Last used ${ui.when(time)}`;
  } catch {
    // A time that does not parse: the row shows without it rather than not at all.
    return null;
  }
}

function sessionRow(
  kit: DialogKit,
  session: Session,
  signOut: (session: Session) => void,
): HTMLElement {
  const { el, icon } = kit.ui;
  const label = String(session.label ?? '');
  const used = lastUsed(kit, session.last_used);
  return el(
    'div',
    { class: 'row session' },
    icon(session.kind === 'app' ? 'folder' : 'sun'),
    el(
      'div',
      { class: 'grow' },
      el('div', null, session.current ? `${label} (this one)` : label),
      used && el('div', { class: 'muted small' }, used),
    ),
    !session.current &&
      el(
        'button',
        { type: 'button', class: 'btn ghost sm', onclick: () => signOut(session) },
        'Sign out',
      ),
  );
}

/** "Signed in on": the sessions of the account, with sign-out of every other one. */
export function sessionsSection(kit: DialogKit): HTMLElement {
  const { el, clear, toast } = kit.ui;
  const list = el('div', { class: 'sessions' }, 'Loading…');

  const load = async (): Promise<void> => {
    let sessions: unknown;
    try {
      sessions = await apiRequest('GET', '/api/sessions');
    } catch {
      sessions = null;
    }
    if (!Array.isArray(sessions)) {
      clear(list, el('div', { class: 'muted' }, "Shows when you're online."));
      return;
    }
    clear(
      list,
      (sessions as Session[]).map((session) => sessionRow(kit, session, signOut)),
    );
  };

  const signOut = async (session: Session): Promise<void> => {
    try {
      await apiRequest('DELETE', `/api/sessions/${encodeURIComponent(session.id)}`);
    } catch (failure) {
      // The list stays as it was; saying nothing would let the user think it worked.
      toast(failureMessage(failure));
      return;
    }
    toast('Signed out there');
    await load();
  };

  void load();
  return el('section', null, el('h3', null, 'Signed in on'), list);
}
