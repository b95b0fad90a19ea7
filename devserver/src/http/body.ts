import type { IncomingMessage } from 'node:http';
import { HttpError, badRequest } from './errors.ts';

/** Largest JSON body accepted; a push of a big batch of notes still fits. */
export const JSON_LIMIT = 64 * 1024 * 1024;
const FORM_LIMIT = 64 * 1024;

export function tooLarge(limit: number): HttpError {
  return new HttpError(413, `The request is too large (the limit is ${limit} bytes).`);
}

/** Reads the whole body, refusing it with 413 as soon as it passes the limit. */
export async function readBody(req: IncomingMessage, limit: number): Promise<Buffer> {
  const declared = Number(req.headers['content-length']);
  if (Number.isFinite(declared) && declared > limit) throw tooLarge(limit);
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    const buf = chunk as Buffer;
    size += buf.length;
    if (size > limit) throw tooLarge(limit);
    chunks.push(buf);
  }
  return Buffer.concat(chunks, size);
}

function mediaType(req: IncomingMessage): string {
  return (req.headers['content-type'] ?? '').split(';')[0]!.trim().toLowerCase();
}

/**
 * Reads a JSON body of at most `limit` bytes. Only application/json is taken, which keeps plain
 * cross-site forms out.
 */
export async function readJson(req: IncomingMessage, limit = JSON_LIMIT): Promise<unknown> {
  if (mediaType(req) !== 'application/json') {
    throw new HttpError(415, 'Send the body as JSON (Content-Type: application/json).');
  }
  const body = await readBody(req, limit);
  try {
    return JSON.parse(body.toString('utf8'));
  } catch {
    throw badRequest("The request body isn't valid JSON.");
  }
}

export async function readForm(req: IncomingMessage): Promise<URLSearchParams> {
  if (mediaType(req) !== 'application/x-www-form-urlencoded') {
    throw new HttpError(415, 'Send the form as application/x-www-form-urlencoded.');
  }
  const body = await readBody(req, FORM_LIMIT);
  return new URLSearchParams(body.toString('utf8'));
}
