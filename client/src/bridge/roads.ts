import { isDesktop, isPhone } from './platform';

/** One implementation of an operation per platform. */
export interface Road<A extends unknown[], R> {
  desktop(...args: A): Promise<R>;
  phone(...args: A): Promise<R>;
  web(...args: A): Promise<R>;
}

/** The operation that takes the road of the platform it is called on (tested at each call). */
export function byPlatform<A extends unknown[], R>(road: Road<A, R>): (...args: A) => Promise<R> {
  return (...args) => {
    if (isDesktop()) return road.desktop(...args);
    if (isPhone()) return road.phone(...args);
    return road.web(...args);
  };
}
