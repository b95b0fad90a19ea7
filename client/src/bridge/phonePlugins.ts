/**
 * The phone shell's plugins, each loaded on its first use. Only the phone paths call these, so
 * desktop and web builds never fetch the plugin chunks (or the plugin bridge's core with them).
 */
import type { AppPlugin } from '@capacitor/app';
import type { BrowserPlugin } from '@capacitor/browser';
import type { Directory, FilesystemPlugin } from '@capacitor/filesystem';
import type { LocalNotificationsPlugin } from '@capacitor/local-notifications';
import type { SharePlugin } from '@capacitor/share';

export async function appPlugin(): Promise<AppPlugin> {
  return (await import('@capacitor/app')).App;
}

export async function browserPlugin(): Promise<BrowserPlugin> {
  return (await import('@capacitor/browser')).Browser;
}

export async function sharePlugin(): Promise<SharePlugin> {
  return (await import('@capacitor/share')).Share;
}

export async function localNotificationsPlugin(): Promise<LocalNotificationsPlugin> {
  return (await import('@capacitor/local-notifications')).LocalNotifications;
}

/** The plugin and its cache directory's name (an enum of the same module). */
export async function filesystemPlugin(): Promise<{ fs: FilesystemPlugin; cache: Directory }> {
  const module = await import('@capacitor/filesystem');
  return { fs: module.Filesystem, cache: module.Directory.Cache };
}
