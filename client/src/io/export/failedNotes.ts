/** What the export says about notes it could not write, named by their titles. */
import { cutAt } from './safeName';

export interface FailedNote {
  title: string;
  /** The writer's error text. */
  reason: string;
}

/** Said after the archive was saved without them. */
export function leftOutText(failed: readonly FailedNote[]): string {
  if (failed.length === 1) {
    return `${quoted(failed[0]!)} couldn't be written, so it's not in the export.`;
  }
  return `${failed.length} notes couldn't be written, so they're not in the export: ${names(failed)}.`;
}

/** Said when no note could be written, so there is nothing to save. */
export function nothingWrittenText(failed: readonly FailedNote[]): string {
  if (failed.length === 1) return `Couldn't export ${quoted(failed[0]!)}: ${failed[0]!.reason}`;
  return `Couldn't export: none of the ${failed.length} notes could be written (${names(failed)}).`;
}

/** Titles can be as long as a peer made them; a toast names a few, each cut short. */
const NAMED = 3;
const TITLE_LENGTH = 60;

function quoted({ title }: FailedNote): string {
  const cut = cutAt(title, TITLE_LENGTH);
  return `"${cut.length < title.length ? `${cut}\u2026` : cut}"`;
}

function names(failed: readonly FailedNote[]): string {
  const shown = failed.slice(0, NAMED).map(quoted);
  if (failed.length > NAMED) return `${shown.join(', ')} and ${failed.length - NAMED} more`;
  return `${shown.slice(0, -1).join(', ')} and ${shown[shown.length - 1]!}`;
}
