export { isDesktop, isPhone, isApp, platformName } from './platform';
export { invokeShell, listenShell, ShellError } from './shellCommands';
export { notifyUser } from './notifyUser';
export { notificationId } from './notificationId';
export { openLink } from './openLink';
export { saveBlob } from './saveBlob';
export type {
  PublicShellBridge,
  InternalShellBridge,
  ShellEvent,
  ShellInvoke,
} from './shellInterfaces';
export {
  appPlugin,
  browserPlugin,
  sharePlugin,
  localNotificationsPlugin,
  filesystemPlugin,
} from './phonePlugins';
