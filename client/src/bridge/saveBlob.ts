import { filesystemPlugin, sharePlugin } from './phonePlugins';
import { byPlatform } from './roads';
import { invokeShell } from './shellCommands';

/** Long enough for any browser to have started the download before the address goes. */
const REVOKE_AFTER_MS = 60_000;

/**
 * The name as a single file in the cache folder. A name comes from notebook titles, which other
 * people can set, so it must not be able to climb out of that folder; the characters dropped
 * are the ones the desktop shell drops from its save dialog's default name.
 */
export function cacheFileName(name: string): string {
  const plain = name.replace(/[\\/:*?"<>|\u0000-\u001f]/g, '');
  return plain === '' || plain === '.' || plain === '..' ? 'download' : plain;
}

function base64Of(contents: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const dataUrl = String(reader.result);
      resolve(dataUrl.slice(dataUrl.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error("Couldn't read the file."));
    reader.readAsDataURL(contents);
  });
}

/** Saves a file the platform's way: the shell's save dialog, the share sheet or a download. */
export const saveBlob: (name: string, contents: Blob) => Promise<void> = byPlatform<
  [name: string, contents: Blob],
  void
>({
  async desktop(name, contents) {
    // All in one call, as a byte array: the shell's bridge uploads it as one block of bytes
    // beside the call, where an array of numbers would be written out and read back as JSON at
    // some 40 times the file's size.
    const bytes = new Uint8Array(await contents.arrayBuffer());
    await invokeShell('save_file', { name, bytes });
  },
  async phone(name, contents) {
    const data = await base64Of(contents);
    const { fs, cache } = await filesystemPlugin();
    const { uri } = await fs.writeFile({
      path: cacheFileName(name),
      data,
      directory: cache,
    });
    try {
      await (await sharePlugin()).share({ title: name, url: uri });
    } catch {
      // Closing the share sheet without picking a target counts as a failure there.
    }
  },
  async web(name, contents) {
    const href = URL.createObjectURL(contents);
    const link = document.createElement('a');
    link.href = href;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), REVOKE_AFTER_MS);
  },
});
