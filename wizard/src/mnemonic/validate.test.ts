import { describe, expect, it } from 'vitest';
import { sampleWords } from '../test/renderWizard';
import {
  CAPITALS_MESSAGE,
  CHECKSUM_MESSAGE,
  checkMnemonic,
  splitWords,
  type MnemonicStep,
} from './validate';
import { ENGLISH_WORDS, EXAMPLE_WORDS } from './wordlist';

const A = sampleWords(0);
const B = sampleWords(5);
const a = A.join(' ');
const b = B.join(' ');
const COUNT = '助记词必须为 24 个单词';

function withWord(words: string[], index: number, replacement: string): string {
  return words.map((w, i) => (i === index ? replacement : w)).join(' ');
}

/** Joins the words with the separators in turn. */
function joinCycling(words: string[], separators: string[]): string {
  return words.reduce(
    (text, word, i) => (i === 0 ? word : text + separators[i % separators.length] + word),
    '',
  );
}

describe('checkMnemonic', () => {
  const cases: Array<{
    name: string;
    text: string;
    step?: MnemonicStep;
    earlier?: string[];
    message: string | null;
    lowerCaseFixes?: true;
  }> = [
    { name: 'empty text: invalid, no message', text: '', message: '' },
    { name: 'only white space: invalid, no message', text: ' \t\n\u3000 ', message: '' },
    { name: 'one word: count message from the first word on', text: 'abandon', message: COUNT },
    { name: '23 words', text: A.slice(0, 23).join(' '), message: COUNT },
    { name: '25 words', text: `${a} zoo`, message: COUNT },
    { name: 'count is checked before the word list', text: 'foo bar', message: COUNT },
    {
      name: 'one unknown word, named as typed',
      text: withWord(A, 7, 'Bitcoin'),
      message: '包含无效的助记词: Bitcoin',
    },
    {
      name: 'unknown words in input order, repeats kept',
      text: A.map((w, i) => (i === 2 ? 'zz' : i === 5 ? 'QQ' : i === 9 ? 'zz' : w)).join(' '),
      message: '包含无效的助记词: zz, QQ, zz',
    },
    {
      name: 'upper and mixed case list words: capitals message, lower-casing fixes it',
      text: A.map((w, i) => (i % 2 ? w.toUpperCase() : w[0].toUpperCase() + w.slice(1))).join(' '),
      message: CAPITALS_MESSAGE,
      lowerCaseFixes: true,
    },
    {
      name: 'one capital letter is enough',
      text: withWord(A, 23, A[23].toUpperCase()),
      message: CAPITALS_MESSAGE,
      lowerCaseFixes: true,
    },
    {
      name: 'capitals are named before a wrong checksum',
      text: withWord([...A.slice(1), A[0]], 0, A[1].toUpperCase()),
      message: CAPITALS_MESSAGE,
      lowerCaseFixes: true,
    },
    {
      name: 'a capital in an unknown word gives the word-list message',
      text: withWord(A, 3, 'Abandn'),
      message: '包含无效的助记词: Abandn',
    },
    {
      name: 'two neighbouring words swapped: checksum message',
      text: withWord(withWord(A, 10, A[11]).split(' '), 11, A[10]),
      message: CHECKSUM_MESSAGE,
    },
    {
      name: 'a list word replaced by another list word: checksum message',
      text: withWord(A, 4, A[4] === 'ability' ? 'able' : 'ability'),
      message: CHECKSUM_MESSAGE,
    },
    {
      name: 'a wrong last word: checksum message',
      text: withWord(A, 23, A[23] === 'zoo' ? 'zone' : 'zoo'),
      message: CHECKSUM_MESSAGE,
    },
    {
      name: 'runs of spaces, tabs, line breaks and other white space',
      text: joinCycling(A, ['  ', '\t', '\n', '\r\n', ' \u00a0', '\u3000']),
      message: null,
    },
    { name: 'leading and trailing white space ignored', text: `\n  ${a} \t\n`, message: null },
    {
      name: 'a byte order mark is not white space',
      text: `\ufeff${a}`,
      message: `包含无效的助记词: \ufeff${A[0]}`,
    },
    { name: 'step 1 has no repeat check', text: a, step: 1, earlier: [], message: null },
    {
      name: 'step 2 equal to step 1',
      text: a,
      step: 2,
      earlier: [a],
      message: '第二个助记词分片不能与第一个分片相同',
    },
    {
      name: 'step 2 equal to step 1 in other case and outer spacing',
      text: ` ${a.toUpperCase()}\n`,
      step: 2,
      earlier: [`${a}  `],
      message: '第二个助记词分片不能与第一个分片相同',
    },
    {
      name: 'step 2 with the same words spaced differently passes',
      text: A.join('  '),
      step: 2,
      earlier: [a],
      message: null,
    },
    { name: 'step 2 skips an empty stored text', text: a, step: 2, earlier: [''], message: null },
    { name: 'step 2 different from step 1', text: b, step: 2, earlier: [a], message: null },
    {
      name: 'step 3 equal to step 1',
      text: a,
      step: 3,
      earlier: [a, b],
      message: '第三个助记词分片不能与第一个分片相同',
    },
    {
      name: 'step 3 equal to step 2',
      text: b,
      step: 3,
      earlier: [a, b],
      message: '第三个助记词分片不能与第二个分片相同',
    },
    {
      name: 'step 3 equal to both: step 1 is compared first',
      text: a,
      step: 3,
      earlier: [a, a],
      message: '第三个助记词分片不能与第一个分片相同',
    },
    {
      name: 'a repeat in other case is named before the capitals',
      text: a.toUpperCase(),
      step: 2,
      earlier: [a],
      message: '第二个助记词分片不能与第一个分片相同',
    },
  ];

  it.each(cases)('$name', ({ text, step = 1, earlier = [], message, lowerCaseFixes }) => {
    const check = checkMnemonic(text, step, earlier);
    expect(check).toEqual({ valid: message === null, message: message ?? '', lowerCaseFixes });
  });
});

describe('splitWords', () => {
  it.each([
    ['', 0],
    ['  \n ', 0],
    ['one', 1],
    ['  one\t\ttwo\nthree  ', 3],
    ['notaword alsonot', 2],
  ])('%j has %i words', (text, count) => {
    expect(splitWords(text)).toHaveLength(count);
  });
});

describe('word list', () => {
  it('is the 2048-word BIP39 English list; the example is its first twelve words', () => {
    expect(ENGLISH_WORDS.size).toBe(2048);
    expect(ENGLISH_WORDS.has('abandon') && ENGLISH_WORDS.has('zoo')).toBe(true);
    expect(EXAMPLE_WORDS).toBe(
      'abandon ability able about above absent absorb abstract absurd abuse access accident',
    );
  });
});
