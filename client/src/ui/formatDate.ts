const DAY_MS = 24 * 60 * 60 * 1000;

const clockFormat = new Intl.DateTimeFormat('en-GB', {
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});
const dayMonthFormat = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' });
const dayMonthYearFormat = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
});

function sameDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

/**
 * A short label for a time (milliseconds since the epoch or an ISO 8601 text), in local time:
 * "Today, 09:05", "Tomorrow, 00:15", "3 Mar, 14:00", or with the year when it is not this
 * year's, "3 Mar 2024, 14:00". A past day reads as a date; there is no "Yesterday".
 */
export function when(time: number | string): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) {
    throw new RangeError(`Invalid time: ${typeof time === 'string' ? JSON.stringify(time) : time}`);
  }
  const now = new Date();
  const clock = clockFormat.format(date);
  if (sameDay(date, now)) return `Today, ${clock}`;
  if (sameDay(date, new Date(now.getTime() + DAY_MS))) return `Tomorrow, ${clock}`;
  const format = date.getFullYear() === now.getFullYear() ? dayMonthFormat : dayMonthYearFormat;
  return `${format.format(date)}, ${clock}`;
}
