const UNITS: readonly [limit: number, divisor: number, unit: string][] = [
  [1024 ** 2, 1024, 'KB'],
  [1024 ** 3, 1024 ** 2, 'MB'],
];

/**
 * A size in bytes as short text, base 1024: one decimal below ten of a unit, none from there on;
 * gigabytes always with one. A size divided by a power of two is exact in binary, so `toFixed`
 * rounds true halves up (10,752 bytes, exactly 10.5 KB, give 11 KB).
 */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  for (const [limit, divisor, unit] of UNITS) {
    if (bytes < limit) return `${(bytes / divisor).toFixed(bytes < divisor * 10 ? 1 : 0)} ${unit}`;
  }
  return `${(bytes / 1024 ** 3).toFixed(1)} GB`;
}
