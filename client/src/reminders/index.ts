import type { RemindersPart } from '../frame';
import { fromServer } from './fromServer';
import { startReminders } from './startReminders';

export { startReminders } from './startReminders';
export { schedule } from './schedule';
export { fireReminder } from './fireReminder';
export { markFired, FIRED_ITEM } from './firedMap';
export { fromServer } from './fromServer';
export { enableNotifications } from './enableNotifications';
export type { ReminderValue } from './reminderValue';

/** The reminders as the frame drives them. */
export const reminderScheduler: RemindersPart = { startReminders, fromServer };
