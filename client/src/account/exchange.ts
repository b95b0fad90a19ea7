import { DID_NOT_WORK } from './messages';
import { serverBase } from './serverBase';

/** The answer of the notes service's app configuration. */
export interface AppConfig {
  issuer: string;
  clientId: string;
  devLogin: boolean;
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};
}

/**
 * Asks the notes service which account service and client id app builds use. Its status is
 * not looked at: a refusal without those two is reported with the service's own words.
 */
export async function fetchAppConfig(): Promise<AppConfig> {
  const answer = await fetch(`${serverBase()}/api/auth/app-config`);
  const config = record(await answer.json());
  const { issuer, clientId } = config;
  if (typeof issuer !== 'string' || issuer === '' || typeof clientId !== 'string') {
    const error = config['error'];
    throw new Error(typeof error === 'string' && error !== '' ? error : DID_NOT_WORK);
  }
  return { issuer, clientId, devLogin: config['devLogin'] === true };
}

/**
 * Posts to the notes service's app sign-in and answers the token it gives ("" when none).
 * These requests go before any token exists, so they bypass the API client.
 */
export async function requestToken(body: Record<string, string>): Promise<string> {
  const answer = await fetch(`${serverBase()}/api/auth/app`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const reply = record(await answer.json().catch(() => null));
  if (answer.status < 200 || answer.status > 299) {
    const error = reply['error'];
    throw new Error(typeof error === 'string' && error !== '' ? error : DID_NOT_WORK);
  }
  return typeof reply['token'] === 'string' ? reply['token'] : '';
}
