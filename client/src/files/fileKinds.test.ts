import { describe, expect, it } from 'vitest';
import { isImage } from './fileKinds';
import { sizeText } from './sizeText';

describe('isImage', () => {
  it.each<[string, boolean]>([
    ['image/png', true],
    ['image/jpeg', true],
    ['image/jpg', true],
    ['image/gif', true],
    ['image/webp', true],
    ['image/avif', true],
    ['image/bmp', true],
    ['image/svg+xml', true],
    ['image/tiff', false],
    ['image/heic', false],
    ['IMAGE/PNG', false],
    ['image/png; charset=x', false],
    ['image/', false],
    ['application/pdf', false],
    ['', false],
  ])('%s → %s', (mime, expected) => {
    expect(isImage(mime)).toBe(expected);
  });
});

describe('sizeText', () => {
  it.each<[number, string]>([
    [0, '0 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1075, '1.0 KB'], // 1.0498…: rounds down
    [1088, '1.1 KB'], // exactly 1.0625 → 1.1
    [10_239, '10.0 KB'],
    [10_240, '10 KB'],
    [10_752, '11 KB'], // exactly 10.5: halves go up
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [10_485_759, '10.0 MB'],
    [10_485_760, '10 MB'],
    [26_214_400, '25 MB'],
    [1_073_741_823, '1024 MB'],
    [1_073_741_824, '1.0 GB'],
    [1_610_612_736, '1.5 GB'],
    [16_106_127_360, '15.0 GB'],
  ])('%d bytes → %s', (bytes, expected) => {
    expect(sizeText(bytes)).toBe(expected);
  });
});
