import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { when } from './formatDate';

describe('when', () => {
  afterEach(() => vi.useRealTimers());

  describe('at half past eleven at night on 10 May 2025', () => {
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['Date'] });
      vi.setSystemTime(new Date(2025, 4, 10, 23, 30));
    });

    it.each<[string, number | string, string]>([
      ['earlier the same day', new Date(2025, 4, 10, 9, 5).getTime(), 'Today, 09:05'],
      ['later the same day', new Date(2025, 4, 10, 23, 59).getTime(), 'Today, 23:59'],
      [
        '45 minutes later, past midnight',
        new Date(2025, 4, 11, 0, 15).getTime(),
        'Tomorrow, 00:15',
      ],
      ['late tomorrow evening', new Date(2025, 4, 11, 23, 45).getTime(), 'Tomorrow, 23:45'],
      ['yesterday', new Date(2025, 4, 9, 14, 0).getTime(), '9 May, 14:00'],
      ['the day after tomorrow', new Date(2025, 4, 12, 7, 0).getTime(), '12 May, 07:00'],
      ['the same month last year', new Date(2024, 4, 20, 8, 0).getTime(), '20 May 2024, 08:00'],
      ['next year', new Date(2026, 0, 2, 18, 30).getTime(), '2 Jan 2026, 18:30'],
      ['an ISO 8601 text', new Date(2025, 4, 10, 12, 0).toISOString(), 'Today, 12:00'],
    ])('%s', (_case, time, expected) => {
      expect(when(time)).toBe(expected);
    });
  });

  it('calls the first hour of the new year "Tomorrow" on New Year\'s Eve', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 11, 31, 23, 30));
    expect(when(new Date(2026, 0, 1, 0, 15).getTime())).toBe('Tomorrow, 00:15');
    expect(when(new Date(2026, 0, 3, 0, 15).getTime())).toBe('3 Jan 2026, 00:15');
  });

  it.each<[number | string, string]>([
    ['soon', 'Invalid time: "soon"'],
    [Number.NaN, 'Invalid time: NaN'],
    ['', 'Invalid time: ""'],
  ])('names the invalid time %j', (time, message) => {
    expect(() => when(time)).toThrow(new RangeError(message));
  });
});
