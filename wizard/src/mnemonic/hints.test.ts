import { describe, expect, it } from 'vitest';
import { sampleWords } from '../test/renderWizard';
import { editDistance } from './editDistance';
import { hintText, suggestWords, wordHints } from './hints';

const A = sampleWords(0);

function withWords(replacements: Record<number, string>): string {
  return A.map((w, i) => replacements[i] ?? w).join(' ');
}

describe('editDistance', () => {
  it.each([
    ['abandon', 'abandon', 0],
    ['abandn', 'abandon', 1], // a letter left out
    ['abandonn', 'abandon', 1], // a letter doubled
    ['abamdon', 'abandon', 1], // a neighbouring key
    ['abnadon', 'abandon', 1], // two letters swapped count as one slip
    ['abnadn', 'abandon', 2],
    ['', 'abc', 3],
    ['kitten', 'sitting', 3],
  ])('%j to %j is %i', (a, b, distance) => {
    expect(editDistance(a, b, 5)).toBe(distance);
    expect(editDistance(b, a, 5)).toBe(distance);
  });

  it.each([
    ['kitten', 'sitting', 2],
    ['a', 'abcdef', 1],
    ['abcdef', 'fedcba', 2],
  ])('%j to %j stops past the limit %i', (a, b, limit) => {
    expect(editDistance(a, b, limit)).toBe(limit + 1);
  });
});

describe('suggestWords', () => {
  it.each([
    ['abandn', ['abandon']],
    ['Abandn', ['abandon']], // compared in lower case
    ['wrold', ['world', 'crowd', 'fold']], // the swap first, then the two-edit words in list order
    ['zzzzzzzz', []],
  ])('%j suggests %j', (word, expected) => {
    expect(suggestWords(word)).toEqual(expected);
  });

  it('gives at most three words, nearest first', () => {
    const words = suggestWords('cat');
    expect(words).toHaveLength(3);
    expect(words.map((w) => editDistance('cat', w, 2))).toEqual(
      [...words.map((w) => editDistance('cat', w, 2))].sort(),
    );
  });
});

describe('wordHints', () => {
  it.each([
    {
      name: 'one typo: its position and the word meant',
      text: withWords({ 6: 'abandn' }),
      lines: ['第 7 个单词 “abandn” 可能是: abandon'],
    },
    {
      name: 'two typos: one line each, in order, case kept',
      text: withWords({ 2: 'Wrold', 16: 'abandn' }),
      lines: [
        '第 3 个单词 “Wrold” 可能是: world, crowd, fold',
        '第 17 个单词 “abandn” 可能是: abandon',
      ],
    },
    {
      name: 'a word half typed at the end: no hint yet',
      text: A.slice(0, 5).join(' ') + ' abandn',
      lines: [],
    },
    {
      name: 'the same word once followed by a space: hint',
      text: A.slice(0, 5).join(' ') + ' abandn ',
      lines: ['第 6 个单词 “abandn” 可能是: abandon'],
    },
    {
      name: 'a line break finishes a word too',
      text: 'abandn\n',
      lines: ['第 1 个单词 “abandn” 可能是: abandon'],
    },
    {
      name: 'nothing near: the word is named',
      text: `${A[0]} qqqqqqqq ${A[1]}`,
      lines: ['第 2 个单词 “qqqqqqqq” 不在单词表中'],
    },
    { name: 'at most three lines', text: 'qa qb qc qd ', lines: 3 },
    {
      name: 'positions count words across any white space',
      text: `\u3000${A[0]}\t\t${A[1]}\n abandn `,
      lines: ['第 3 个单词 “abandn” 可能是: abandon'],
    },
    {
      name: 'list words in capitals get no hint',
      text: `${A[0].toUpperCase()} ${A[1]} `,
      lines: [],
    },
    { name: 'valid text: none', text: A.join(' '), lines: [] },
  ])('$name', ({ text, lines }) => {
    const shown = wordHints(text).map(hintText);
    if (typeof lines === 'number') expect(shown).toHaveLength(lines);
    else expect(shown).toEqual(lines);
  });
});
