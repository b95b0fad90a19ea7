import { isDesktop } from '../bridge';

/** The operating system as the notes service's session list names it. */
export function operatingSystem(userAgent: string): string {
  const has = (token: string) => userAgent.includes(token);
  if (has('Windows')) return 'Windows';
  if ((has('Mac OS X') || has('Macintosh')) && !has('iPhone') && !has('iPad')) return 'Mac';
  if (has('Android')) return 'Android';
  if (has('iPhone') || has('iPad')) return 'iPhone';
  return 'Linux';
}

/** The label of this device's session, e.g. "Marlix Notes (desktop, Windows)". */
export function deviceLabel(): string {
  const userAgent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return `Marlix Notes (${isDesktop() ? 'desktop, ' : ''}${operatingSystem(userAgent)})`;
}
