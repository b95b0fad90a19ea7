/**
 * Exporting notes: the archive's entries gathered (archiveEntries), zipped (zip/zipArchive) and
 * handed to the platform's `saveBlob`, with what happened told in toasts.
 */
import { saveBlob } from '../../bridge/saveBlob';
import type { NoteRecord } from '../../model/records';
import { toast } from '../../ui/toast';
import { buildArchive, type Archive, type ExportMode } from './archiveEntries';
import { leftOutText, nothingWrittenText } from './failedNotes';
import { messageOf } from './messageOf';
import { safeName } from './safeName';
import { zipArchive } from './zip/zipArchive';

export { buildArchive, type ExportMode } from './archiveEntries';
export { crc32 } from './zip/crc32';
export { zipArchive } from './zip/zipArchive';

/**
 * Exports the notes, in the order given, as one zip archive and saves it. Completes after the
 * archive has been handed over and any notice shown; never fails: a failure is told in a toast.
 */
export async function exportNotes(
  notes: readonly NoteRecord[],
  mode: ExportMode,
  notebookName = '',
): Promise<void> {
  if (notes.length === 0) {
    toast("There's nothing to export.");
    return;
  }
  toast(notes.length === 1 ? 'Exporting 1 note\u2026' : `Exporting ${notes.length} notes\u2026`);
  let archive: Archive;
  try {
    archive = await buildArchive(notes, mode);
  } catch (error) {
    toast(`Couldn't export: ${messageOf(error)}`);
    return;
  }
  if (archive.failed.length === notes.length) {
    toast(nothingWrittenText(archive.failed));
    return;
  }
  const name = archiveName(archive.firstTitle ?? '', mode, notebookName);
  try {
    const zipped = await zipArchive(archive);
    await saveBlob(name, new Blob(zipped, { type: 'application/zip' }));
  } catch (error) {
    // A cancelled save dialog is no failure and never arrives here.
    toast(`Couldn't save the export: ${messageOf(error)}`);
    return;
  }
  if (archive.missing === 1) {
    toast(
      "1 file wasn't on this device and couldn't be fetched, so it's not in the export. Try again online.",
    );
  } else if (archive.missing > 1) {
    toast(
      `${archive.missing} files weren't on this device and couldn't be fetched, so they're not in the export. Try again online.`,
    );
  }
  if (archive.failed.length > 0) toast(leftOutText(archive.failed));
}

function archiveName(firstTitle: string, mode: ExportMode, notebookName: string): string {
  const date = new Date().toISOString().slice(0, 10);
  if (mode === 'all') return `Marlix Notes ${date}.zip`;
  if (mode === 'notebook') return `${safeName(notebookName)} ${date}.zip`;
  return `${safeName(firstTitle)}.zip`;
}
