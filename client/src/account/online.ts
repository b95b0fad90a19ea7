/** Whether the notes service answered the latest request; starts as the browser's own view. */
let online: boolean = typeof navigator === 'undefined' ? true : navigator.onLine !== false;

export function isOnline(): boolean {
  return online;
}

export function setOnline(flag: boolean): void {
  online = flag;
}
