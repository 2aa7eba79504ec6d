// The signing page's calls: choosing the batch and a saved key file, the review, and the
// signing with its save. The keys stay in the shell: the page sends the mnemonic texts or
// a saved key file's path, and gets back reviews and saved paths only.
import { invoke, isCancelled } from '../native/invoke';
import type {
  BatchReview,
  RecoveredKeyFileChoice,
  SignBatchFile,
  SignedBatch,
} from '../native/types';
import type { DialogArgs, MnemonicKeys } from '../state/RecoveryContext';

/** Where the keys come from: the mnemonic texts, or a saved recovered-key file and its passphrase. */
export type KeySource =
  { kind: 'mnemonic'; keys: MnemonicKeys } | { kind: 'file'; keysPath: string; passphrase: string };

/** Either the command's answer, or the message for the page's error line ('' for a closed dialog). */
export type Outcome<T> = { ok: true; value: T } | { ok: false; message: string };

/**
 * The arguments of `review_sign_batch` (and of `sign_and_save_batch` before the dialog's):
 * the batch text, the pinned destinations as typed ("" for none) and the key source's fields.
 */
export function signArgs(batch: string, pins: string, source: KeySource): Record<string, unknown> {
  const to = pins.trim();
  if (source.kind === 'mnemonic') {
    const { shard1, shard2, shard3, keyFile } = source.keys;
    return { batch, to, shard1, shard2, shard3, keyFile };
  }
  return { batch, to, keysPath: source.keysPath, passphrase: source.passphrase };
}

async function call<T>(run: () => Promise<T>, prefix = ''): Promise<Outcome<T>> {
  try {
    return { ok: true, value: await run() };
  } catch (text) {
    const shown = String(text);
    return { ok: false, message: isCancelled(shown) ? '' : prefix + shown };
  }
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object';
const listOf = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/** Opens the dialog for the unsigned batch. Never rejects. */
export function chooseBatch(dialog: DialogArgs): Promise<Outcome<SignBatchFile>> {
  return call(() => invoke<SignBatchFile>('select_sign_batch', dialog));
}

/** Opens the dialog for a saved recovered-key file; the shell keeps its content. Never rejects. */
export function chooseKeyFile(dialog: DialogArgs): Promise<Outcome<RecoveredKeyFileChoice>> {
  return call(() => invoke<RecoveredKeyFileChoice>('select_recovered_key_file', dialog));
}

/**
 * Asks the shell what signing `args` would do. A refusal, a failed recovery or a wrong
 * passphrase comes back as the shell's text, shown as is. Never rejects.
 */
export async function reviewBatch(args: Record<string, unknown>): Promise<Outcome<BatchReview>> {
  const answer = await call(() => invoke<unknown>('review_sign_batch', args));
  if (!answer.ok) return answer;
  const review = isObject(answer.value) ? answer.value : {};
  return {
    ok: true,
    value: {
      lines: listOf(review.lines),
      totals: listOf(review.totals),
      warnings: listOf(review.warnings),
    },
  };
}

/**
 * Signs `args` and saves the signed batch where the user chooses in the shell's dialog.
 * A closed dialog ends with no message. Never rejects.
 */
export async function signAndSave(
  args: Record<string, unknown>,
  dialog: DialogArgs,
): Promise<Outcome<SignedBatch>> {
  const answer = await call(() => invoke<unknown>('sign_and_save_batch', { ...args, ...dialog }));
  if (!answer.ok) return answer;
  const saved = isObject(answer.value) ? answer.value : {};
  return {
    ok: true,
    value: {
      path: typeof saved.path === 'string' ? saved.path : '',
      fileName: typeof saved.fileName === 'string' ? saved.fileName : '',
      lines: typeof saved.lines === 'number' ? saved.lines : 0,
      families: listOf(saved.families),
      ...(Array.isArray(saved.warnings) && { warnings: listOf<string>(saved.warnings) }),
    },
  };
}
