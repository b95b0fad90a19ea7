/**
 * Opening a note's file: images and PDF documents in a viewer dialog, anything else saved at
 * once through the platform (a download on the web, the save dialog on the desktop).
 */
import { saveBlob } from '../bridge';
import { fileBlob, isImage, withoutBidiControls } from '../files';
import { dialog } from '../ui/dialog';
import { el } from '../ui/el';
import { icon } from '../ui/icons';
import { toast } from '../ui/toast';

export const NOT_ON_DEVICE =
  "That file isn't on this device yet. It'll download when you're online.";

const PDF = 'application/pdf';

export interface OpenedFile {
  id: string;
  name: string;
  mime: string;
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Saves the contents under the file's name; a failure is told, not swallowed. */
async function save(name: string, contents: Blob): Promise<void> {
  try {
    await saveBlob(name || 'file', contents);
  } catch (error) {
    toast(failureText(error));
  }
}

export async function openAttachment(file: OpenedFile): Promise<void> {
  const contents = await fileBlob(file.id);
  if (!contents) {
    toast(NOT_ON_DEVICE);
    return;
  }
  const pdf = file.mime === PDF;
  if (!pdf && !isImage(file.mime)) {
    await save(file.name, contents);
    return;
  }
  // The frame renders by the address's type, not the label: bytes stored as HTML but labelled
  // PDF must still be shown as a PDF, never as a page of this origin.
  const shown = pdf ? new Blob([contents], { type: PDF }) : contents;
  const url = URL.createObjectURL(shown);
  dialog({
    title: withoutBidiControls(file.name) || 'file',
    wide: true,
    cls: 'viewer',
    body: pdf
      ? el('iframe', { class: 'viewer-frame', title: file.name, src: url })
      : el('img', { class: 'viewer-img', alt: file.name, src: url }),
    actions: [
      el(
        'button',
        { type: 'button', class: 'btn', onclick: () => void save(file.name, contents) },
        icon('download', 18),
        'Download',
      ),
    ],
    onClose: () => URL.revokeObjectURL(url),
  });
}
