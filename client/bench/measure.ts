/** Timing helpers for the benchmarks: samples in milliseconds, reported beside their goals. */

export function median(samples: number[]): number {
  return quantile(samples, 0.5);
}

export function quantile(samples: number[], q: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return sorted[low]! + (sorted[high]! - sorted[low]!) * (at - low);
}

/** Time of one call, in ms. */
export function time(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

export interface Figure {
  name: string;
  value: string;
  goal: string;
  /** Whether the figure meets its goal; absent for reference figures. */
  met?: boolean;
}

const figures: Figure[] = [];

export function record(figure: Figure): void {
  figures.push(figure);
}

export const ms = (value: number): string => `${value.toFixed(3)} ms`;

/** Prints the figures recorded so far as one table. */
export function printFigures(title: string): void {
  const rows = figures.splice(0);
  const width = Math.max(...rows.map((row) => row.name.length));
  const lines = rows.map((row) => {
    const verdict = row.met === undefined ? '' : row.met ? '  met' : '  MISSED';
    return `  ${row.name.padEnd(width)}  ${row.value.padStart(12)}   goal: ${row.goal}${verdict}`;
  });
  console.log([`\n${title}`, ...lines, ''].join('\n'));
}
