// Loading the drill's kit: the public practice mnemonics and the kit's files.
import { invoke } from '../native/invoke';
import type { PracticeKit } from '../native/types';

/** The shell's text for a missing or malformed kit, also used for an answer the page cannot use. */
export const PRACTICE_KIT_MISSING = '演练材料不存在';

function isKit(answer: unknown): answer is PracticeKit {
  const kit = answer as PracticeKit | null;
  return (
    kit !== null &&
    typeof kit === 'object' &&
    Array.isArray(kit.mnemonics) &&
    kit.mnemonics.length === 3 &&
    kit.mnemonics.every((words) => typeof words === 'string' && words !== '')
  );
}

/**
 * Asks the shell for the practice kit. Resolves with the kit, or with the error text to
 * show (the shell's, or PRACTICE_KIT_MISSING for an answer without three mnemonics).
 * Never rejects.
 */
export async function loadPracticeKit(): Promise<PracticeKit | string> {
  try {
    const answer = await invoke<unknown>('practice_kit');
    return isKit(answer) ? answer : PRACTICE_KIT_MISSING;
  } catch (text) {
    return String(text);
  }
}
