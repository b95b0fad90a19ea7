/** A refusal by the notes service: its HTTP status and the text to show. */
export class ApiError extends Error {
  override name = 'ApiError';

  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/** The service's own "error" text of a refusal, or the general one naming the status. */
export async function refusalOf(answer: Response): Promise<ApiError> {
  const body = await answer.json().catch(() => null);
  const error: unknown = body !== null && typeof body === 'object' ? body.error : undefined;
  const text =
    typeof error === 'string' && error !== '' ? error : `The server said ${answer.status}.`;
  return new ApiError(answer.status, text);
}
