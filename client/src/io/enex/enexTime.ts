const ENEX_TIME = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/;

/**
 * An ENEX time (YYYYMMDDTHHMMSSZ, UTC) in ms, or nothing for any other text. A date that does
 * not exist, such as 30 February, is no time rather than a day in March.
 */
export function readEnexTime(text: string | undefined): number | undefined {
  const parts = ENEX_TIME.exec((text ?? '').trim());
  if (!parts) return undefined;
  const [, year, month, day, hours, minutes, seconds] = parts;
  const iso = `${year}-${month}-${day}T${hours}:${minutes}:${seconds}`;
  const time = Date.parse(`${iso}Z`);
  if (!Number.isFinite(time) || new Date(time).toISOString().slice(0, 19) !== iso) return undefined;
  return time;
}
