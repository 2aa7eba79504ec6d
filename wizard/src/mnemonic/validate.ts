// Form check of one typed mnemonic: word count, word list, and no repeat of an
// earlier step. The checksum and meaning are left to the recovery core.
import { ENGLISH_WORDS } from './wordlist';

export const MNEMONIC_WORD_COUNT = 24;

export type MnemonicStep = 1 | 2 | 3;

// Unicode White_Space, deliberately not JavaScript's \s or trim(), which also treat
// U+FEFF as space.
const EDGE_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;
const SPACE_RUN = /\p{White_Space}+/u;

/** Returns `text` without white space at either end. */
export function trimSpace(text: string): string {
  return text.replace(EDGE_SPACE, '');
}

/** Returns the words of `text` (split at runs of white space); none for a blank text. */
export function splitWords(text: string): string[] {
  const trimmed = trimSpace(text);
  return trimmed === '' ? [] : trimmed.split(SPACE_RUN);
}

/** Message for a step whose text equals an earlier step's, indexed [step][earlier step]. */
const REPEAT_MESSAGES: Record<MnemonicStep, readonly string[]> = {
  1: [],
  2: ['第二个助记词分片不能与第一个分片相同'],
  3: ['第三个助记词分片不能与第一个分片相同', '第三个助记词分片不能与第二个分片相同'],
};

export interface MnemonicCheck {
  valid: boolean;
  /** The failed rule's message; empty when valid or when the rule gives none (blank text). */
  message: string;
}

/**
 * Checks `text` typed on mnemonic step `step` against the texts stored by the
 * earlier steps (`earlier[0]` for step 1, `earlier[1]` for step 2; empty ones are
 * skipped). The first failing rule decides.
 */
export function checkMnemonic(text: string, step: MnemonicStep, earlier: readonly string[]): MnemonicCheck {
  const words = splitWords(text);
  if (words.length === 0) return { valid: false, message: '' };
  if (words.length !== MNEMONIC_WORD_COUNT) return { valid: false, message: '助记词必须为 24 个单词' };

  const unknown = words.filter((word) => !ENGLISH_WORDS.has(word.toLowerCase()));
  if (unknown.length > 0) return { valid: false, message: '包含无效的助记词: ' + unknown.join(', ') };

  const normalized = trimSpace(text).toLowerCase();
  const repeats = REPEAT_MESSAGES[step];
  for (let i = 0; i < repeats.length; i++) {
    const stored = trimSpace(earlier[i] ?? '').toLowerCase();
    if (stored !== '' && stored === normalized) return { valid: false, message: repeats[i] };
  }
  return { valid: true, message: '' };
}
