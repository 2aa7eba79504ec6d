// The one door from the pages to the desktop shell's native commands.
//
// The shell injects `window.__kestrune.invoke(name, args)`, which resolves with the
// command's JSON value or rejects with an Error whose message is the command's error
// text. Pages only ever compare and show that text, so every rejection leaves here as
// a plain string.

/** The native commands the wizard calls. */
export type CommandName =
  | 'version'
  | 'select_key_file'
  | 'recover_private_key'
  | 'export_private_key'
  | 'verify_backup'
  | 'save_encrypted_private_key'
  | 'recovery_progress'
  | 'cancel_recovery'
  | 'session_info'
  | 'practice_kit'
  | 'select_sign_batch'
  | 'select_recovered_key_file'
  | 'review_sign_batch'
  | 'sign_and_save_batch'
  | 'export_watch_only';

/** The shape the shell injects into the page. */
export interface NativeBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __kestrune?: NativeBridge;
  }
}

/** Error text used when the page runs without the shell's bridge (e.g. in a plain browser). */
export const BRIDGE_MISSING = '本地命令接口不可用: window.__kestrune 未注入';

/**
 * Returns the text of a failed call: a string as is, an Error's (or Error-like
 * object's) message, anything else in its string form.
 */
export function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (
    err !== null &&
    typeof err === 'object' &&
    typeof (err as { message?: unknown }).message === 'string'
  ) {
    return (err as { message: string }).message;
  }
  return String(err);
}

/** True when the error text says that the user closed a file dialog. */
export function isCancelled(text: string): boolean {
  return text.includes('CANCELLED');
}

/**
 * Calls the native command `name` with the arguments object `args`.
 * Resolves with the command's JSON value; rejects with the error text as a string
 * (BRIDGE_MISSING when no bridge is injected).
 */
export async function invoke<T>(name: CommandName, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__kestrune;
  if (!bridge || typeof bridge.invoke !== 'function') throw BRIDGE_MISSING;
  try {
    return (await bridge.invoke(name, args)) as T;
  } catch (err) {
    throw errorText(err);
  }
}
