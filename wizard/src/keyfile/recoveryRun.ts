// One recovery run: recover the keys, then hand the recovered-key file text straight
// to the save dialog. The text is not kept anywhere else. An encrypted run leaves the
// keys in the shell altogether. A verification run recovers
// and proves the same keys in the shell, which answers with counts only.
import { invoke, isCancelled } from '../native/invoke';
import type {
  KeyFileSummary,
  RecoverResult,
  RunProgress,
  SavedFile,
  VerifyResult,
} from '../native/types';
import type { DialogArgs } from '../state/RecoveryContext';

/** The four texts of a run, sent to the shell as the command's arguments. */
export type RunInput = {
  shard1: string;
  shard2: string;
  shard3: string;
  keyFile: string;
};

/**
 * Either the file was saved (with its name and counts when the shell gave them), or
 * the message for step 4's error line ('' for a closed dialog).
 */
export type RunOutcome =
  { saved: true; file: SavedFile | null } | { saved: false; message: string };

/** Either the backup was verified, with its counts, or the message for step 4's error line. */
export type VerifyOutcome =
  { verified: true; summary: KeyFileSummary } | { verified: false; message: string };

function failure(prefix: string, text: string): { saved: false; message: string } {
  return { saved: false, message: isCancelled(text) ? '' : prefix + text };
}

/**
 * The saved file's details from the shell's answer, or null for an answer without the
 * file's name: the file is saved either way, and the success page then shows no name.
 */
function savedFile(answer: unknown): SavedFile | null {
  const file = answer as SavedFile | null;
  return file !== null && typeof file === 'object' && typeof file.fileName === 'string'
    ? file
    : null;
}

/**
 * Runs `recover_private_key` with the four texts exactly as given, then, if the
 * recovery succeeded and `stopped` (when given) does not say the user stopped it
 * meanwhile, `export_private_key` with its data and `dialog`, asking for the saved
 * file's name and counts. A stopped run ends with no message. Never rejects.
 */
export async function runRecovery(
  input: RunInput,
  stopped?: () => boolean,
  dialog: DialogArgs = {},
): Promise<RunOutcome> {
  let result: RecoverResult;
  try {
    result = await invoke<RecoverResult>('recover_private_key', input);
  } catch (text) {
    return failure('恢复失败: ', String(text));
  }
  // Stopped after its last chunk: the answer is complete, but no save dialog.
  if (stopped?.()) return { saved: false, message: '' };
  if (result?.ok !== true) return { saved: false, message: result?.msg || '恢复失败' };

  let answer: unknown;
  try {
    answer = await invoke<unknown>('export_private_key', {
      content: result.data,
      summary: true,
      ...dialog,
    });
  } catch (text) {
    return failure('保存文件失败: ', String(text));
  }
  return { saved: true, file: savedFile(answer) };
}

/**
 * Runs `save_encrypted_private_key` with the four texts, the passphrase and `dialog`: the shell
 * recovers, asks where to save, encrypts (age) and saves, and answers with the saved
 * file's name and counts only, so the keys never reach the page. A failed recovery's
 * message comes back as the error text and is shown as is. Never rejects.
 */
export async function runEncryptedRecovery(
  input: RunInput,
  passphrase: string,
  dialog: DialogArgs = {},
): Promise<RunOutcome> {
  try {
    const answer = await invoke<unknown>('save_encrypted_private_key', {
      ...input,
      passphrase,
      ...dialog,
    });
    return { saved: true, file: savedFile(answer) };
  } catch (text) {
    return failure('', String(text));
  }
}

/**
 * Runs `verify_backup` with the four texts exactly as given. Failures read exactly as
 * a failed recovery's. Never rejects.
 */
export async function runVerification(input: RunInput): Promise<VerifyOutcome> {
  let result: VerifyResult;
  try {
    result = await invoke<VerifyResult>('verify_backup', input);
  } catch (text) {
    const failed = failure('恢复失败: ', String(text));
    return { verified: false, message: failed.message };
  }
  if (result?.ok !== true || !result.summary)
    return { verified: false, message: result?.msg || '恢复失败' };
  return { verified: true, summary: result.summary };
}

/**
 * Asks the shell how far the running recovery is. Resolves with null when the shell
 * cannot tell (no such call, or a malformed answer). Never rejects.
 */
export async function readRunProgress(): Promise<RunProgress | null> {
  try {
    const p = await invoke<RunProgress>('recovery_progress');
    return p !== null && typeof p === 'object' && typeof p.done === 'number' ? p : null;
  } catch {
    return null;
  }
}

/** Asks the shell to stop the running recovery between chunks. Never rejects. */
export async function stopRun(): Promise<void> {
  try {
    await invoke<null>('cancel_recovery');
  } catch {
    // Nothing to stop, or an older shell: the run simply ends on its own.
  }
}
