// The local notes service, started in-process by integration tests. A script module, so the
// client's type check stays out of the service's sources (they have their own settings);
// devserver.d.ts gives its shape.
export { startServer } from '../../../../devserver/src/server.ts';
