// Check of one typed mnemonic: word count, word list, no repeat of an earlier
// step, then what the recovery core would refuse anyway (capitals, a wrong
// checksum), so that a mistake shows on the page where it was made.
import { validateMnemonic } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english';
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

/** The core matches words case-sensitively, so it refuses a word with capitals. */
export const CAPITALS_MESSAGE = '助记词只能使用小写字母';
/** The last word carries a checksum of the others; a slip or a swap breaks it. */
export const CHECKSUM_MESSAGE = '助记词校验失败：请检查是否有抄错的单词或顺序有误';

export interface MnemonicCheck {
  valid: boolean;
  /** The failed rule's message; empty when valid or when the rule gives none (blank text). */
  message: string;
  /** Set when lower-casing the text is the fix (every word is a list word written with capitals). */
  lowerCaseFixes?: true;
}

/**
 * Checks `text` typed on mnemonic step `step` against the texts stored by the
 * earlier steps (`earlier[0]` for step 1, `earlier[1]` for step 2; empty ones are
 * skipped). The first failing rule decides; capitals and the checksum are
 * checked last, so a text refused by an earlier rule keeps that rule's message.
 */
export function checkMnemonic(
  text: string,
  step: MnemonicStep,
  earlier: readonly string[],
): MnemonicCheck {
  const words = splitWords(text);
  if (words.length === 0) return { valid: false, message: '' };
  if (words.length !== MNEMONIC_WORD_COUNT)
    return { valid: false, message: '助记词必须为 24 个单词' };

  const unknown = words.filter((word) => !ENGLISH_WORDS.has(word.toLowerCase()));
  if (unknown.length > 0)
    return { valid: false, message: '包含无效的助记词: ' + unknown.join(', ') };

  const normalized = trimSpace(text).toLowerCase();
  const repeats = REPEAT_MESSAGES[step];
  for (let i = 0; i < repeats.length; i++) {
    const stored = trimSpace(earlier[i] ?? '').toLowerCase();
    if (stored !== '' && stored === normalized) return { valid: false, message: repeats[i] };
  }

  if (words.some((word) => word !== word.toLowerCase())) {
    return { valid: false, message: CAPITALS_MESSAGE, lowerCaseFixes: true };
  }
  // The same test as the core's: SHA-256 of the entropy against the checksum bits.
  if (!validateMnemonic(words.join(' '), wordlist))
    return { valid: false, message: CHECKSUM_MESSAGE };
  return { valid: true, message: '' };
}
