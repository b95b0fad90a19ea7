/**
 * The one hook told about every local change (the sync engine installs one that schedules a
 * sync). Until it is installed, local changes tell no one.
 */
let hook: () => void = () => undefined;

export function onLocalChange(next: () => void): void {
  hook = next;
}

/** Called once per local change by the setters, creation and local document edits. */
export function announceLocalChange(): void {
  hook();
}
