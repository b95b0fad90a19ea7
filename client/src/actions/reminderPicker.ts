import type { NoteRecord, ReminderValue } from '../model/records';
import { holdsReminder, noteReminder, reminderTime } from '../model/fields';
import { setNoteField } from '../model/setters';
import { el } from '../ui/el';
import { when } from '../ui/formatDate';
import { icon } from '../ui/icons';
import { closeMenu, menu } from '../ui/menu';
import { toast } from '../ui/toast';
import { reminderSetToast } from './noteTexts';
import { requestNotificationsOnce } from './notifications';
import {
  localInputValue,
  readLocalInput,
  reminderPresets,
  REPEATS,
  tomorrowMorning,
} from './reminderTimes';

function setReminder(note: NoteRecord, value: ReminderValue | null): void {
  setNoteField(note, 'reminder', value);
  closeMenu();
  if (!value) return;
  requestNotificationsOnce();
  toast(reminderSetToast(when(value.at)));
}

/** Opens the reminder box beside the anchor: presets, a date and time with its repeat, removal. */
export function reminderPicker(anchor: HTMLElement, note: NoteRecord, now = new Date()): void {
  // A reminder whose time cannot be read offers nothing to start from.
  const current = reminderTime(note) !== null ? noteReminder(note) : null;
  const repeat = current?.repeat ?? 'none';
  const input = el('input', {
    type: 'datetime-local',
    class: 'input',
    'aria-label': 'Date and time',
    value: localInputValue(current ? new Date(current.at) : tomorrowMorning(now)),
  });
  const select = el(
    'select',
    { class: 'input', 'aria-label': 'Repeat' },
    REPEATS.map(({ value, label }) => el('option', { value }, label)),
  );
  select.value = repeat;
  const save = (): void => {
    const time = readLocalInput(input.value);
    if (!time) {
      toast('Pick a date and time.');
      return;
    }
    setReminder(note, {
      at: time.toISOString(),
      repeat: select.value as ReminderValue['repeat'],
    });
  };
  const box = el(
    'div',
    { class: 'reminder-box' },
    el('div', { class: 'menu-title' }, 'Remind me'),
    reminderPresets(now).map((preset) =>
      el(
        'button',
        {
          type: 'button',
          class: 'menu-item',
          onclick: () => setReminder(note, { at: preset.at.toISOString(), repeat }),
        },
        icon('clock', 18),
        el('span', null, preset.label),
        el('span', { class: 'muted small' }, when(preset.at.getTime())),
      ),
    ),
    el('hr'),
    el('label', { class: 'field' }, 'Pick a date and time', input),
    el('label', { class: 'field' }, 'Repeat', select),
    el(
      'div',
      { class: 'row-end' },
      // Also for a reminder whose time does not read: the Reminders view lists the note, and
      // this is the only way to take it off.
      holdsReminder(note) &&
        el(
          'button',
          { type: 'button', class: 'btn ghost', onclick: () => setReminder(note, null) },
          'Remove',
        ),
      el('button', { type: 'button', class: 'btn', onclick: save }, 'Save'),
    ),
  );
  menu(anchor, box);
}
