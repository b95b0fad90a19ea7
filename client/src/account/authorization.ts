/** The scopes app builds ask the account service for. */
const SCOPE = 'openid profile email offline_access';

export interface AuthorizationRequest {
  endpoint: string;
  clientId: string;
  redirectUri: string;
  challenge: string;
  state: string;
  /** The account-creation variant. */
  create: boolean;
}

/** The account service's address for one attempt; the parameters keep this order. */
export function authorizationAddress(request: AuthorizationRequest): string {
  const url = new URL(request.endpoint);
  const query = new URLSearchParams([
    ['client_id', request.clientId],
    ['redirect_uri', request.redirectUri],
    ['response_type', 'code'],
    ['scope', SCOPE],
    ['code_challenge', request.challenge],
    ['code_challenge_method', 'S256'],
    ['state', request.state],
  ]);
  if (request.create) query.append('prompt', 'create');
  url.search = query.toString();
  return url.toString();
}

/**
 * The authorisation endpoint from the issuer's discovery document. A service that cannot be
 * asked, or answers something else, is taken to keep the endpoint at its usual place.
 */
export async function authorizationEndpoint(issuer: string): Promise<string> {
  const base = issuer.endsWith('/') ? issuer.slice(0, -1) : issuer;
  try {
    const answer = await fetch(`${base}/.well-known/openid-configuration`);
    const document: unknown = await answer.json();
    const endpoint =
      document !== null && typeof document === 'object'
        ? (document as Record<string, unknown>)['authorization_endpoint']
        : undefined;
    if (typeof endpoint === 'string' && endpoint !== '') return endpoint;
  } catch {
    // Falls through to the usual place.
  }
  return `${base}/oauth/v2/authorize`;
}
