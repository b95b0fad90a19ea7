// Every unit test gets a fresh in-memory IndexedDB, so stores never leak between files.
import 'fake-indexeddb/auto';

// Tests fill the working set as they please, as the start does, without telling of each note;
// the tallies kept over it are counted again for each test, as after a start.
import { beforeEach } from 'vitest';
import { forgetNoteTallies } from './src/model/tallies';

beforeEach(() => forgetNoteTallies());
