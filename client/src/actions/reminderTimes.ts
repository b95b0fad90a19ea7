/** The times the reminder picker offers and reads, all in the device's local time. */
import { REMINDER_REPEATS } from '../model/fields';
import type { ReminderValue } from '../model/records';

export interface ReminderPreset {
  label: string;
  at: Date;
}

const REPEAT_LABELS: Record<ReminderValue['repeat'], string> = {
  none: "Doesn't repeat",
  daily: 'Daily',
  weekly: 'Weekly',
  monthly: 'Monthly',
  yearly: 'Yearly',
};

/** The repeats the picker offers, in the model's order, with their labels. */
export const REPEATS = REMINDER_REPEATS.map((value) => ({ value, label: REPEAT_LABELS[value] }));

const at = (base: Date, days: number, hour: number): Date =>
  new Date(base.getFullYear(), base.getMonth(), base.getDate() + days, hour, 0, 0, 0);

/** "Tomorrow" at 08:00, also the field's time for a note without a reminder. */
export const tomorrowMorning = (now: Date): Date => at(now, 1, 8);

/**
 * The presets later than now: this evening, tomorrow morning, and the next Monday morning after
 * today (a week ahead on a Monday, tomorrow on a Sunday).
 */
export function reminderPresets(now: Date): ReminderPreset[] {
  const toMonday = (8 - now.getDay()) % 7 || 7;
  return [
    { label: 'Later today', at: at(now, 0, 20) },
    { label: 'Tomorrow', at: tomorrowMorning(now) },
    { label: 'Next week', at: at(now, toMonday, 8) },
  ].filter((preset) => preset.at.getTime() > now.getTime());
}

const two = (value: number): string => String(value).padStart(2, '0');

/** The value of a datetime-local field for the time, to the minute. */
export function localInputValue(time: Date): string {
  return (
    `${time.getFullYear()}-${two(time.getMonth() + 1)}-${two(time.getDate())}` +
    `T${two(time.getHours())}:${two(time.getMinutes())}`
  );
}

/** Reads a datetime-local field's value as a local time, or null when it names none. */
export function readLocalInput(value: string): Date | null {
  const match = /^(\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$/.exec(
    value,
  );
  if (!match) return null;
  const [year, month, day, hour, minute, second, fraction] = match.slice(1).map(Number) as number[];
  const time = new Date(year!, month! - 1, day!, hour!, minute!, second || 0, fraction || 0);
  // new Date rolls 31 February over into March; a field never holds such a date, typed text might.
  const valid =
    !Number.isNaN(time.getTime()) &&
    time.getMonth() === month! - 1 &&
    time.getDate() === day &&
    time.getHours() === hour &&
    time.getMinutes() === minute;
  return valid ? time : null;
}
