import { clear, el } from '../../ui/el';
import { iconBtn } from '../../ui/iconBtn';
import { icon } from '../../ui/icons';
import { accountButton } from './accountMenu';
import { writeLayout, type CardLayout } from '../state/cardLayout';
import { parts } from '../parts/installed';
import { cardLayout, setCardLayout, setSearchText } from '../state/frameState';
import { syncButton } from './syncButton';

const BRAND = 'Marlix Notes';

function brandLink(): HTMLAnchorElement {
  return el(
    'a',
    { class: 'brand', href: '#/notes', 'aria-label': BRAND },
    el('img', { class: 'logo light-only', src: './img/marlix-notes-light.svg', alt: BRAND }),
    el('img', { class: 'logo dark-only', src: './img/marlix-notes-dark.svg', alt: BRAND }),
    el('img', { class: 'logo-mark', src: './img/notes-icon.svg', alt: BRAND }),
  );
}

function searchInput(): HTMLInputElement {
  const input: HTMLInputElement = el('input', {
    type: 'search',
    class: 'search',
    placeholder: 'Search your notes',
    'aria-label': 'Search your notes',
    autocomplete: 'off',
    // Every keystroke redraws at once: the list's signatures keep that cheap.
    oninput: () => {
      setSearchText(input.value);
      parts.library.drawList();
    },
    onkeydown: (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      input.value = '';
      setSearchText('');
      parts.library.drawList();
    },
  });
  return input;
}

/** The switch shows the layout it would switch to. */
function layoutLook(layout: CardLayout) {
  return layout === 'grid'
    ? ({ icon: 'rows', label: 'List view' } as const)
    : ({ icon: 'grid', label: 'Grid view' } as const);
}

function layoutSwitch(): HTMLButtonElement {
  const first = layoutLook(cardLayout());
  const button = iconBtn(
    first.icon,
    first.label,
    () => {
      const layout: CardLayout = cardLayout() === 'grid' ? 'list' : 'grid';
      setCardLayout(layout);
      writeLayout(layout);
      const look = layoutLook(layout);
      clear(button, icon(look.icon, 20));
      button.title = look.label;
      button.setAttribute('aria-label', look.label);
      parts.library.drawList();
    },
    { class: 'hide-narrow' },
  );
  return button;
}

export interface TopBar {
  header: HTMLElement;
  search: HTMLInputElement;
  syncButton: HTMLButtonElement;
}

/** The bar across the top of the library: menu, brand, search, sync, layout and account. */
export function topBar(openSettings: () => void, signOut: () => void): TopBar {
  const search = searchInput();
  const sync = syncButton(() => {
    // The button reports through the status alone, never through a failure of its own.
    parts.sync.runSync().catch(() => undefined);
  });
  const header = el(
    'header',
    { class: 'topbar' },
    iconBtn('menu', 'Menu', () => document.body.classList.toggle('side-open'), {
      class: 'only-narrow',
    }),
    brandLink(),
    el('div', { class: 'search-wrap' }, icon('search', 18), search),
    sync,
    layoutSwitch(),
    accountButton(openSettings, signOut),
  );
  return { header, search, syncButton: sync };
}
