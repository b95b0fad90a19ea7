import { applyRoute } from '../frame';

/** Routes the page to a note; when the address already names it, the route is applied again. */
export function openNote(noteId: string): void {
  const address = `#/note/${encodeURIComponent(noteId)}`;
  if (location.hash === address) applyRoute();
  else location.hash = address;
}
