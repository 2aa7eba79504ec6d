// Hints for words that are not in the list: where each one is and which list
// words were probably meant.
import { editDistance } from './editDistance';
import { ENGLISH_WORDS, ENGLISH_WORD_LIST } from './wordlist';

/** At most this many hint lines, and this many suggestions per line. */
export const MAX_HINTS = 3;
export const MAX_SUGGESTIONS = 3;
/** Suggestions are list words at most this many edits away. */
export const MAX_EDITS = 2;

export interface WordHint {
  /** 1-based position of the word in the text. */
  position: number;
  /** The word as typed. */
  word: string;
  /** List words within `MAX_EDITS` edits, nearest first (list order among equals). */
  suggestions: string[];
}

/**
 * Returns the list words nearest to `word` (compared in lower case): at most
 * `MAX_SUGGESTIONS`, each within `MAX_EDITS` edits, nearest first.
 */
export function suggestWords(word: string): string[] {
  const typed = word.toLowerCase();
  const near: Array<{ word: string; distance: number }> = [];
  for (const candidate of ENGLISH_WORD_LIST) {
    const distance = editDistance(typed, candidate, MAX_EDITS);
    if (distance <= MAX_EDITS) near.push({ word: candidate, distance });
  }
  // Array sort is stable, so equals keep the list's order.
  return near
    .sort((x, y) => x.distance - y.distance)
    .slice(0, MAX_SUGGESTIONS)
    .map((n) => n.word);
}

// A run of non-space characters; White_Space as in the word split of the check.
const WORD = /\P{White_Space}+/gu;

/**
 * Returns hints for the first `MAX_HINTS` words of `text` that are not in the list
 * (looked up in lower case). A word not yet followed by white space is still being
 * typed and gets none.
 */
export function wordHints(text: string): WordHint[] {
  const hints: WordHint[] = [];
  let position = 0;
  for (const match of text.matchAll(WORD)) {
    position++;
    const word = match[0];
    const finished = match.index + word.length < text.length;
    if (!finished || ENGLISH_WORDS.has(word.toLowerCase())) continue;
    hints.push({ position, word, suggestions: suggestWords(word) });
    if (hints.length === MAX_HINTS) break;
  }
  return hints;
}

/** Returns the hint's line as shown on the page. */
export function hintText({ position, word, suggestions }: WordHint): string {
  const where = `第 ${position} 个单词 “${word}”`;
  return suggestions.length > 0
    ? `${where} 可能是: ${suggestions.join(', ')}`
    : `${where} 不在单词表中`;
}
