import { describe, expect, it } from 'vitest';
import { ApiError } from '../../account';
import type { AccountInfo } from './accountInfo';
import { chooseStart, type AccountOutcome } from './bootChoice';

const fresh: AccountInfo = { sub: 'u1', name: 'Ann', email: 'ann@x.test', email_verified: true };
const cached: AccountInfo = { ...fresh, name: 'Ann (cached)' };

const outcomes: Record<string, AccountOutcome> = {
  answer: { account: fresh },
  '401': { failure: new ApiError(401, 'Sign in first.') },
  '500': { failure: new ApiError(500, 'The server said 500.') },
  '403': { failure: new ApiError(403, 'No.') },
  'no answer': { failure: new TypeError('Failed to fetch') },
};

describe('chooseStart', () => {
  it.each([
    ['answer', null, { kind: 'client', account: fresh, cached: false }],
    ['answer', cached, { kind: 'client', account: fresh, cached: false }],
    ['401', null, { kind: 'signin' }],
    ['401', cached, { kind: 'signin' }],
    ['500', null, { kind: 'offline' }],
    ['500', cached, { kind: 'client', account: cached, cached: true }],
    ['403', cached, { kind: 'client', account: cached, cached: true }],
    ['no answer', null, { kind: 'offline' }],
    ['no answer', cached, { kind: 'client', account: cached, cached: true }],
  ] as const)('%s, cached %j: %j', (outcome, copy, expected) => {
    expect(chooseStart(outcomes[outcome]!, copy)).toEqual(expected);
  });
});
