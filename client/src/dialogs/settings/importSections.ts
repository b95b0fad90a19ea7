import { storedNotebookName } from '../../model/fields';
import { listNotebooks } from '../../model/query';
import { failureMessage } from '../../account/failureMessage';
import type { DialogKit } from '../kit';
import { settingsSeams, type ImportOutcome } from './seams';

/** How many skipped lines the result lists; the summary still counts them all. */
export const SKIPPED_SHOWN = 200;

const plural = (n: number, word: string): string => `${n} ${n === 1 ? word : `${word}s`}`;

/** The notebooks an import may put notes in: every one the user may add to. */
function notebookOptions({ ui }: DialogKit): HTMLOptionElement[] {
  return listNotebooks()
    .filter((notebook) => notebook.role !== 'viewer')
    .map((notebook) => ui.el('option', { value: notebook.id }, storedNotebookName(notebook)));
}

function targetList(kit: DialogKit, first: [value: string, label: string][]): HTMLSelectElement {
  const { el } = kit.ui;
  return el(
    'select',
    { class: 'input narrow', 'aria-label': 'Put them in' },
    first.map(([value, label]) => el('option', { value }, label)),
    notebookOptions(kit),
  );
}

/** A hidden file input opened by its button; emptied after each choice, so a file can come again. */
function filePicker(
  { ui }: DialogKit,
  label: string,
  accept: string,
  multiple: boolean,
  chosen: (files: File[]) => void,
): HTMLElement[] {
  const { el, icon } = ui;
  const input = el('input', { type: 'file', accept, multiple, hidden: true, tabindex: '-1' });
  input.addEventListener('change', () => {
    const files = [...(input.files ?? [])];
    input.value = '';
    if (files.length > 0) chosen(files);
  });
  const button = el(
    'button',
    { type: 'button', class: 'btn ghost', onclick: () => input.click() },
    icon('upload', 18),
    label,
  );
  return [button, input];
}

/** What an import brought over, with the lines that could not come listed below it. */
export function outcomeView({ ui }: DialogKit, outcome: ImportOutcome): HTMLElement[] {
  const { el, icon } = ui;
  const line = el(
    'div',
    { class: 'good' },
    icon('check', 18),
    ` Imported ${plural(outcome.imported, 'note')} and ${plural(outcome.files, 'file')}. They sync to your other devices when you're online.`,
  );
  if (outcome.skipped.length === 0) return [line];
  const count = outcome.skipped.length;
  return [
    line,
    el(
      'details',
      null,
      el('summary', null, `${count} ${count === 1 ? 'thing' : 'things'} couldn't come over`),
      // Titles and file names from the imported files: text nodes only.
      el(
        'ul',
        { class: 'small' },
        outcome.skipped.slice(0, SKIPPED_SHOWN).map((text) => el('li', null, String(text))),
      ),
    ),
  ];
}

/** Runs an import, showing its progress and then its outcome in the output area. */
async function runImport(
  kit: DialogKit,
  output: HTMLElement,
  start: (progress: (i: number, total: number, label: string) => void) => Promise<ImportOutcome>,
): Promise<void> {
  const { el, clear } = kit.ui;
  const bar = el('progress', { max: 100, value: 0 });
  const text = el('div', { class: 'small' }, 'Reading…');
  clear(output, bar, text);
  try {
    const outcome = await start((i, total, label) => {
      bar.value = Math.round((i / Math.max(total, 1)) * 100);
      text.textContent = `${i} of ${total}: ${label}`;
    });
    clear(output, outcomeView(kit, outcome));
    void kit.runSync();
  } catch (failure) {
    clear(output, el('div', { class: 'bad' }, failureMessage(failure)));
  }
}

/**
 * The two import sections and their shared output area; each section only when its importer
 * is installed.
 */
export function importSections(kit: DialogKit): HTMLElement[] {
  const { el } = kit.ui;
  const output = el('div', { class: 'import-out', 'aria-live': 'polite' });
  const { loadKeepImporter, loadEnexImporter, keepExportHost } = settingsSeams;
  const sections: HTMLElement[] = [];

  if (loadKeepImporter) {
    const target = targetList(kit, [['', 'No notebook (just Notes)']]);
    sections.push(
      el(
        'section',
        null,
        el('h3', null, 'Import from Google Keep'),
        el(
          'p',
          { class: 'muted' },
          `At ${keepExportHost ?? ''}, choose only Keep and download the zip. Everything comes over: notes, checklists, colours, labels (as tags), pins, archive and images.`,
        ),
        el(
          'div',
          { class: 'row-wrap' },
          target,
          filePicker(kit, 'Choose the Takeout zip', '.zip,application/zip', false, (files) => {
            const notebook = target.value || null;
            void runImport(kit, output, async (progress) =>
              (await loadKeepImporter()).importKeep(files[0]!, notebook, progress),
            );
          }),
        ),
      ),
    );
  }

  if (loadEnexImporter) {
    const target = targetList(kit, [
      ['per-file', 'A new notebook for each file'],
      ['', 'No notebook (just Notes)'],
    ]);
    sections.push(
      el(
        'section',
        null,
        el('h3', null, 'Import from Evernote'),
        el(
          'p',
          { class: 'muted' },
          'In Evernote, export each notebook (File › Export notebook) as .enex. Notes keep their formatting, checklists, tags, dates and attachments.',
        ),
        el(
          'div',
          { class: 'row-wrap' },
          target,
          filePicker(kit, 'Choose .enex files', '.enex', true, (files) => {
            const chosen = target.value || null;
            void runImport(kit, output, async (progress) =>
              (await loadEnexImporter()).importEnex(files, chosen, progress),
            );
          }),
        ),
      ),
    );
  }

  if (sections.length > 0) sections.push(output);
  return sections;
}
