import { isApp } from '../../bridge';

/**
 * Web builds keep working offline through the service worker; it is registered only where the
 * browser allows one (https, or "localhost" while developing). App builds carry their assets.
 */
export function registerServiceWorker(): void {
  if (!('serviceWorker' in navigator) || isApp()) return;
  if (location.protocol !== 'https:' && location.hostname !== 'localhost') return;
  navigator.serviceWorker.register('/sw.js', { scope: '/' }).catch(() => undefined);
}
