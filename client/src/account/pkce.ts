/** Bytes as base64url without padding, the form PKCE and OAuth state values travel in. */
export function base64url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function randomBase64url(length: number): string {
  return base64url(crypto.getRandomValues(new Uint8Array(length)));
}

/** The secrets of one sign-in attempt; none outlives it. */
export interface SignInSecrets {
  /** 43 characters, sent only with the code exchange. */
  verifier: string;
  /** 43 characters: SHA-256 of the verifier, sent with the authorisation request. */
  challenge: string;
  /** 22 characters, checked against the redirect. */
  state: string;
}

export async function makeSignInSecrets(): Promise<SignInSecrets> {
  const verifier = randomBase64url(32);
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return { verifier, challenge: base64url(new Uint8Array(digest)), state: randomBase64url(16) };
}
