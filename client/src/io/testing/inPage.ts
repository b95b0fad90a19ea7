/**
 * What the browser and desktop tests run inside a real page: the Evernote reading of the
 * corpus, and an export saved the platform's way (on the desktop, the shell's save dialog).
 */
import { exportNotes } from '../export/exportNotes';
import { makeNote } from './notes';

export { enexReading } from '../enex/testing/readingSummary';

/** Exports two notes of no notebook, one of them a checklist, in mode "all". */
export async function exportSample(): Promise<void> {
  const notes = [
    await makeNote({
      title: 'Trip: day 1',
      html: '<p>Sea <b>and</b> sand</p><ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Pack</p></li></ul>',
      tags: ['travel'],
    }),
    await makeNote({ title: 'Shopping', kind: 'list', items: [{ text: 'Milk', checked: true }] }),
  ];
  await exportNotes(notes, 'all');
}
