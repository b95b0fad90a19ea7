/** Sending attachment files that the service does not have yet, one at a time. */
import { ApiError } from '../account/apiError';
import { apiRequest } from '../account/apiRequest';
import { allFiles, putFile } from '../store/notesStore';
import { noteMap } from '../store/workingSet';

export async function upload(): Promise<void> {
  for (const file of await allFiles()) {
    if (file.uploaded || !file.blob || file.failed !== undefined) continue;
    // A file waits until the service has its note.
    if (!noteMap.get(file.noteId)?.known) continue;
    const path =
      `/api/notes/${encodeURIComponent(file.noteId)}/files/${encodeURIComponent(file.id)}` +
      `?name=${encodeURIComponent(file.name)}`;
    try {
      await apiRequest('PUT', path, file.blob, file.mime || 'application/octet-stream');
      file.uploaded = true;
    } catch (failure) {
      if (!isRefusal(failure)) throw failure;
      file.failed = failure.message;
    }
    await putFile(file);
  }
}

/**
 * A 4xx answer refuses the file for good. A 401 is not about the file but the session: it ends
 * the run as signed out, and the file goes once the user has signed in again.
 */
function isRefusal(failure: unknown): failure is ApiError {
  return (
    failure instanceof ApiError &&
    failure.status >= 400 &&
    failure.status <= 499 &&
    failure.status !== 401
  );
}
