/** How the main list lays out its cards. */
export type CardLayout = 'grid' | 'list';

export const LAYOUT_KEY = 'marlix-notes-layout';

/** The stored layout; "grid" when none is stored, the value is unknown or storage fails. */
export function readLayout(): CardLayout {
  try {
    return localStorage.getItem(LAYOUT_KEY) === 'list' ? 'list' : 'grid';
  } catch {
    return 'grid';
  }
}

/** Keeps the layout for the next start; a storage failure only loses that. */
export function writeLayout(layout: CardLayout): void {
  try {
    localStorage.setItem(LAYOUT_KEY, layout);
  } catch {
    // The switch still applies to this page.
  }
}
