export * from './origin';
export * from './stateVector';
export * from './noteDocs';
export { outstandingUpdates } from './localState';
