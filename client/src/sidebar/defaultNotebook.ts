import { DEFAULT_NOTEBOOK_KEY } from '../frame/actions/newNote';

/** The id of the notebook new notes go into outside a notebook view, or null. */
export function defaultNotebookId(): string | null {
  try {
    return localStorage.getItem(DEFAULT_NOTEBOOK_KEY);
  } catch {
    return null;
  }
}

export function setDefaultNotebook(id: string | null): void {
  try {
    if (id === null) localStorage.removeItem(DEFAULT_NOTEBOOK_KEY);
    else localStorage.setItem(DEFAULT_NOTEBOOK_KEY, id);
  } catch {
    // Storage refused (private mode, full): the default stays as it was.
  }
}

/** A notebook that is gone is no default: new notes would land where nobody sees them. */
export function forgetDefault(id: string): void {
  if (defaultNotebookId() === id) setDefaultNotebook(null);
}
