import type { DialogHandle } from '../../ui/dialog';
import type { DialogKit } from '../kit';
import { accountSection } from './accountSection';
import { importSections } from './importSections';
import { aboutSection, exportSection, remindersSection } from './otherSections';
import { sessionsSection } from './sessionsSection';

/**
 * Opens the Settings dialog: account, reminders, imports, export, sessions and About. It keeps
 * nothing of its own.
 */
export function openSettings(kit: DialogKit, onClose: () => void): DialogHandle {
  return kit.ui.dialog({
    title: 'Settings',
    wide: true,
    cls: 'settings',
    body: [
      accountSection(kit),
      remindersSection(kit),
      ...importSections(kit),
      exportSection(kit),
      sessionsSection(kit),
      aboutSection(kit),
    ],
    onClose,
  });
}
