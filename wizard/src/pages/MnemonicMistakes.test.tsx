// Typing mistakes that the word count and word list let through, caught on the
// mnemonic step where they are made.
import { fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { errorLine } from '../test/queries';
import { renderWizard, sampleWords } from '../test/renderWizard';

const A = sampleWords(0);
const CAPITALS = '助记词只能使用小写字母';
const CHECKSUM = '助记词校验失败：请检查是否有抄错的单词或顺序有误';
const field = () => screen.getByRole('textbox');
const next = () => screen.getByRole('button', { name: '下一步' });
const lowerCase = () => screen.queryByRole('button', { name: '全部转为小写' });
const hintLines = () => screen.queryAllByRole('listitem').map((li) => li.textContent);

function withWords(replacements: Record<number, string>): string {
  return A.map((w, i) => replacements[i] ?? w).join(' ');
}

describe('mistakes on a mnemonic step', () => {
  it.each([
    {
      name: 'one typo (a non-word): hint with its position and the word meant',
      text: withWords({ 6: 'abandn' }),
      message: '包含无效的助记词: abandn',
      hints: ['第 7 个单词 “abandn” 可能是: abandon'],
    },
    {
      name: 'two typos: both hints',
      text: withWords({ 1: 'abandn', 19: 'wrold' }),
      message: '包含无效的助记词: abandn, wrold',
      hints: [
        '第 2 个单词 “abandn” 可能是: abandon',
        '第 20 个单词 “wrold” 可能是: world, crowd, fold',
      ],
    },
    {
      name: 'a typo while fewer than 24 words are typed: hint under the count message',
      text: `${A.slice(0, 3).join(' ')} abandn ${A[4]}`,
      message: '助记词必须为 24 个单词',
      hints: ['第 4 个单词 “abandn” 可能是: abandon'],
    },
    {
      name: 'a word half typed: no hint yet',
      text: withWords({ 23: 'abando' }),
      message: '包含无效的助记词: abando',
      hints: [],
    },
    {
      name: 'a swapped pair of words: checksum message',
      text: withWords({ 3: A[9], 9: A[3] }),
      message: CHECKSUM,
      hints: [],
    },
    {
      name: 'a list word replaced by another list word: checksum message',
      text: withWords({ 12: A[12] === 'ability' ? 'able' : 'ability' }),
      message: CHECKSUM,
      hints: [],
    },
  ])('$name', ({ text, message, hints }) => {
    renderWizard('/shard1');
    fireEvent.change(field(), { target: { value: text } });
    expect(errorLine()).toBe(message);
    expect(hintLines()).toEqual(hints);
    expect(next()).toBeDisabled();
    expect(lowerCase()).toBeNull();
  });

  it('a word is hinted once the user types the space after it', async () => {
    renderWizard('/shard1');
    await userEvent.type(field(), `${A[0]} abandn`);
    expect(hintLines()).toEqual([]);
    await userEvent.type(field(), ' ');
    expect(hintLines()).toEqual(['第 2 个单词 “abandn” 可能是: abandon']);
  });

  it('mixed case: capitals message; the lower-case button fixes the text and Next moves on', async () => {
    const { location } = renderWizard('/shard2', { shard1: sampleWords(5).join(' ') });
    const typed = `\n${withWords({ 0: A[0].toUpperCase(), 5: A[5][0].toUpperCase() + A[5].slice(1) })}  `;
    fireEvent.change(field(), { target: { value: typed } });
    expect(errorLine()).toBe(CAPITALS);
    expect(next()).toBeDisabled();

    fireEvent.click(lowerCase()!);
    expect(field()).toHaveValue(typed.toLowerCase());
    expect(errorLine()).toBeNull();
    expect(lowerCase()).toBeNull();
    expect(next()).toBeEnabled();

    fireEvent.click(next());
    await waitFor(() => expect(location()).toBe('/shard3'));
  });
});
