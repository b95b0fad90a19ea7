/** The part of the local notes service's start-up the client's tests use. */
export interface RunningServer {
  url: string;
  port: number;
  close(): Promise<void>;
}

export function startServer(options: {
  port: number;
  dataDir: string;
  devLogin?: boolean;
}): Promise<RunningServer>;
