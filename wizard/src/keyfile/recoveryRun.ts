// One recovery run: recover the keys, then hand the recovered-key file text straight
// to the save dialog. The text is not kept anywhere else.
import { invoke, isCancelled } from '../native/invoke';
import type { RecoverResult } from '../native/types';

export interface RunInput {
  shard1: string;
  shard2: string;
  shard3: string;
  keyFile: string;
}

/** Either the file was saved, or the message for step 4's error line ('' for a closed dialog). */
export type RunOutcome = { saved: true } | { saved: false; message: string };

function failure(prefix: string, text: string): RunOutcome {
  return { saved: false, message: isCancelled(text) ? '' : prefix + text };
}

/**
 * Runs `recover_private_key` with the four texts exactly as given, then, if the
 * recovery succeeded, `export_private_key` with its data. Never rejects.
 */
export async function runRecovery(input: RunInput): Promise<RunOutcome> {
  let result: RecoverResult;
  try {
    result = await invoke<RecoverResult>('recover_private_key', {
      shard1: input.shard1,
      shard2: input.shard2,
      shard3: input.shard3,
      keyFile: input.keyFile,
    });
  } catch (text) {
    return failure('恢复失败: ', String(text));
  }
  if (result?.ok !== true) return { saved: false, message: result?.msg || '恢复失败' };

  try {
    await invoke<null>('export_private_key', { content: result.data });
  } catch (text) {
    return failure('保存文件失败: ', String(text));
  }
  return { saved: true };
}
