import { describe, expect, test } from 'vitest';
import { codeFromRedirect } from './callback';

const STATE = 'Aq8dkX0rL2b7vXlIh1uB3w';
const BASE = 'http://127.0.0.1:53683/callback';

describe('reading the redirect', () => {
  test.each([
    { redirect: `${BASE}?code=c-1&state=${STATE}`, code: 'c-1' },
    { redirect: `uk.marlix.notes://auth/callback?state=${STATE}&code=c-2`, code: 'c-2' },
  ])('$redirect gives its code', ({ redirect, code }) => {
    expect(codeFromRedirect(redirect, STATE)).toBe(code);
  });

  test.each([
    {
      why: 'no state, with a code',
      redirect: `${BASE}?code=c-1`,
      message: "The sign-in didn't match. Please try again.",
    },
    {
      why: 'another state, with a code',
      redirect: `${BASE}?code=c-1&state=other`,
      message: "The sign-in didn't match. Please try again.",
    },
    {
      why: 'another state, with an error',
      redirect: `${BASE}?error=access_denied&error_description=Nope&state=other`,
      message: "The sign-in didn't match. Please try again.",
    },
    {
      why: 'not an address',
      redirect: 'not a url',
      message: "The sign-in didn't match. Please try again.",
    },
    {
      why: 'an error with its description',
      redirect: `${BASE}?error=access_denied&error_description=You+said+no.&state=${STATE}`,
      message: 'You said no.',
    },
    {
      why: 'an error without a description',
      redirect: `${BASE}?error=access_denied&state=${STATE}`,
      message: 'Sign-in was cancelled.',
    },
    {
      why: 'an empty code',
      redirect: `${BASE}?code=&state=${STATE}`,
      message: 'Sign-in was cancelled.',
    },
  ])('$why: "$message"', ({ redirect, message }) => {
    expect(() => codeFromRedirect(redirect, STATE)).toThrow(new Error(message));
  });
});
