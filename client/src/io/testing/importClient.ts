import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { closeClient, freshClient } from '../../sync/testing/fixture';
import { installBrowserXmlParser } from '../enex/testing/browserXml';
import { resetFiles } from './fakeFiles';

/**
 * Each test of the file on a fresh client with no stored files, reading XML as a browser does:
 * what an import or export test needs around the importers and the archive.
 */
export function useImportClient(): void {
  let restoreParser: () => void;
  beforeAll(() => {
    restoreParser = installBrowserXmlParser();
  });
  afterAll(() => restoreParser());
  beforeEach(async () => {
    await freshClient();
    resetFiles();
  });
  afterEach(closeClient);
}
