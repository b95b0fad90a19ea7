import { apiRequest } from '../../account/apiRequest';
import { sizeText } from '../../files/sizeText';
import { currentUser } from '../../model/user';
import type { DialogKit } from '../kit';

/** The storage figures of GET "/api/me". */
interface StorageFigures {
  name: string;
  email: string;
  notes: number;
  used: number;
  limit: number;
  fileLimit: number;
}

const count = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0;

/** The answer as figures, or null when it is no account (a portal page, a blob). */
function figuresOf(answer: unknown): StorageFigures | null {
  if (typeof answer !== 'object' || answer === null || answer instanceof Blob) return null;
  const me = answer as Record<string, unknown>;
  return {
    name: typeof me['name'] === 'string' ? me['name'] : currentUser.name,
    email: typeof me['email'] === 'string' ? me['email'] : currentUser.email,
    notes: count(me['notes']),
    used: count(me['used']),
    limit: count(me['limit']),
    fileLimit: count(me['fileLimit']),
  };
}

export function storageLine(
  figures: Pick<StorageFigures, 'notes' | 'used' | 'limit' | 'fileLimit'>,
): string {
  const notes = `${figures.notes} ${figures.notes === 1 ? 'note' : 'notes'}`;
  return `${notes} · files use ${sizeText(figures.used)} of ${sizeText(figures.limit)} (up to ${sizeText(figures.fileLimit)} each)`;
}

/** The bar of storage use; a limit of 0 is drawn against 1, so the bar never divides by zero. */
export function storageBar({ ui }: DialogKit, used: number, limit: number): HTMLProgressElement {
  const max = limit > 0 ? limit : 1;
  return ui.el('progress', {
    class: 'storage',
    max: String(max),
    value: String(Math.min(used, max)),
    'aria-label': 'Storage used',
  });
}

/** "Account": who is signed in and how much file storage they use. */
export function accountSection(kit: DialogKit): HTMLElement {
  const { el, clear } = kit.ui;
  const content = el('div', { class: 'account-info' }, 'Loading…');
  void (async () => {
    let figures: StorageFigures | null = null;
    try {
      figures = figuresOf(await apiRequest('GET', '/api/me'));
    } catch {
      figures = null;
    }
    if (figures) {
      clear(
        content,
        el('strong', null, figures.name),
        el('div', { class: 'muted' }, figures.email),
        el('div', null, storageLine(figures)),
        storageBar(kit, figures.used, figures.limit),
      );
    } else {
      clear(
        content,
        el('strong', null, currentUser.name),
        el('div', { class: 'muted' }, currentUser.email),
        el('div', { class: 'muted' }, "Offline: storage use shows when you're online."),
      );
    }
  })();
  return el('section', null, el('h3', null, 'Account'), content);
}
