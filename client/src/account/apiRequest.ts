import { isApp } from '../bridge';
import { refusalOf, ApiError } from './apiError';
import { setOnline } from './online';
import { serverBase } from './serverBase';
import { getToken } from './token';

/** App builds carry the token and no cookies; the web carries the service's cookie. */
function credentials(): { headers: Record<string, string>; mode: RequestCredentials } {
  if (!isApp()) return { headers: {}, mode: 'same-origin' };
  return { headers: { Authorization: `Bearer ${getToken()}` }, mode: 'omit' };
}

function ok(status: number): boolean {
  return status >= 200 && status <= 299;
}

/**
 * Sends one request to the notes service. A Blob body goes as it is; any other body as JSON.
 * Completes with the answer's JSON, or its body as a Blob when it is not JSON. Fails with
 * `ApiError` for a refusal, or with fetch's own failure when no answer came. `T` is the
 * caller's word for the answer's shape; nothing checks it.
 */
export async function apiRequest<T = unknown>(
  method: string,
  path: string,
  body?: unknown,
  contentType?: string,
): Promise<T> {
  const { headers, mode } = credentials();
  let payload: BodyInit | undefined;
  if (body instanceof Blob) {
    payload = body;
    headers['Content-Type'] = contentType || body.type || 'application/octet-stream';
  } else if (body !== undefined) {
    payload = JSON.stringify(body);
    headers['Content-Type'] = 'application/json';
  }
  let answer: Response;
  try {
    answer = await fetch(serverBase() + path, {
      method,
      headers,
      body: payload,
      credentials: mode,
    });
  } catch (failure) {
    setOnline(false);
    throw failure;
  }
  setOnline(true);
  if (!ok(answer.status)) throw await refusalOf(answer);
  if ((answer.headers.get('Content-Type') ?? '').includes('application/json')) {
    return (await answer.json()) as T;
  }
  return (await answer.blob()) as T;
}

/**
 * Downloads an attachment's bytes. It leaves the online flag alone: a missing file says
 * nothing about the connection.
 */
export async function fetchFileBlob(fileId: string): Promise<Blob> {
  const { headers, mode } = credentials();
  // File ids arrive in other people's note documents; encoding keeps one from naming another
  // path of the service.
  const answer = await fetch(`${serverBase()}/api/files/${encodeURIComponent(fileId)}`, {
    method: 'GET',
    headers,
    credentials: mode,
  });
  if (!ok(answer.status)) throw new ApiError(answer.status, "Couldn't fetch the file.");
  return answer.blob();
}
