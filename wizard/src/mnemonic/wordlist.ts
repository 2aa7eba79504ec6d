// The BIP39 English word list, taken from @scure/bip39 rather than copied by hand.
import { wordlist } from '@scure/bip39/wordlists/english';

/** The 2048 lower-case words in the list's order (index = the word's 11-bit value). */
export const ENGLISH_WORD_LIST: readonly string[] = wordlist;

/** The 2048 lower-case words, as a set for membership tests. */
export const ENGLISH_WORDS: ReadonlySet<string> = new Set(wordlist);

/** The text field's example: the list's first twelve words, single-spaced. */
export const EXAMPLE_WORDS: string = wordlist.slice(0, 12).join(' ');
