// A stand-in for the shell's injected command bridge.
import type { NativeBridge } from '../native/invoke';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  names(): string[];
}

/**
 * Installs window.__kestrune answering each command with its handler: a returned
 * value (or promise) resolves the call, a thrown value rejects it. Commands without
 * a handler reject, as the shell does for unknown commands.
 */
export function installBridge(handlers: Partial<Record<string, Handler>>): FakeBridge {
  const fake: FakeBridge = {
    calls: [],
    names: () => fake.calls.map((call) => call.name),
  };
  const bridge: NativeBridge = {
    invoke: async (name, args) => {
      fake.calls.push({ name, args });
      const handler = handlers[name];
      if (!handler) throw new Error(`no such command: ${name}`);
      return handler(args);
    },
  };
  window.__kestrune = bridge;
  return fake;
}

/** Takes the bridge away again, as in a page running without the shell. */
export function removeBridge(): void {
  delete window.__kestrune;
}

/** A promise whose settling the test controls. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
