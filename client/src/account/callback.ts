import { CANCELLED, MISMATCH } from './messages';

/**
 * The code of the account service's redirect. A redirect not answering our own state may come
 * from someone else's attempt, so it is refused even when it carries a code.
 */
export function codeFromRedirect(redirect: string, state: string): string {
  let params: URLSearchParams;
  try {
    params = new URL(redirect).searchParams;
  } catch {
    throw new Error(MISMATCH);
  }
  if (params.get('state') !== state) throw new Error(MISMATCH);
  const code = params.get('code');
  if (code) return code;
  throw new Error(params.get('error_description') || CANCELLED);
}
