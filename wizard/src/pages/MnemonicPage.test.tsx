import { fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { goOnline } from '../test/network';
import { errorLine, networkWarning } from '../test/queries';
import { renderWizard, sampleWords } from '../test/renderWizard';

const A = sampleWords(0).join(' ');
const B = sampleWords(5).join(' ');
const field = () => screen.getByRole('textbox', { name: '请输入助记词（24 个单词，用空格分隔）' });
const next = () => screen.getByRole('button', { name: '下一步' });
const counter = () => screen.getByText(/^\d+ \/ 24 个单词$/).textContent;

function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
}

describe('mnemonic step', () => {
  it.each([
    [
      1,
      '/shard1',
      '📝 输入第一个私钥分片',
      ['progress-step active', 'progress-step', 'progress-step', 'progress-step'],
    ],
    [
      3,
      '/shard3',
      '📝 输入第三个私钥分片',
      ['progress-step active', 'progress-step active', 'progress-step active', 'progress-step'],
    ],
  ])('step %i shows its heading, caption, markers and field', (step, path, heading, markers) => {
    renderWizard(path);
    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent(heading);
    expect(screen.getByText(`步骤 ${step} / 4`)).toBeInTheDocument();
    expect(['1', '2', '3', '4'].map((n) => screen.getByText(n).className)).toEqual(markers);
    expect(field()).toHaveAttribute('id', 'mnemonic');
    expect(field()).toHaveClass('mnemonic-input');
    expect(field()).toHaveAttribute('rows', '4');
    expect(field()).toHaveAttribute(
      'placeholder',
      '例如: abandon ability able about above absent absorb abstract absurd abuse access accident',
    );
    expect(counter()).toBe('0 / 24 个单词');
    expect(next()).toBeDisabled();
  });

  it('checks live from the first typed word and counts words', async () => {
    renderWizard('/shard1');
    await userEvent.type(field(), 'abandon');
    expect(errorLine()).toBe('助记词必须为 24 个单词');
    expect(counter()).toBe('1 / 24 个单词');

    type(A.replace(/^\S+/, 'Bogus'));
    expect(errorLine()).toBe('包含无效的助记词: Bogus');
    expect(counter()).toBe('24 / 24 个单词');
    expect(next()).toBeDisabled();

    type(A);
    expect(errorLine()).toBeNull();
    expect(next()).toBeEnabled();

    type('  \n ');
    expect(errorLine()).toBeNull();
    expect(counter()).toBe('0 / 24 个单词');
    expect(next()).toBeDisabled();
  });

  it('stores the text exactly as typed and starts the next step from its own value', async () => {
    const { location } = renderWizard('/shard1', { shard2: 'second as stored' });
    const typed = `  ${A.split(' ').join(' \t')}\n`;
    type(typed);
    fireEvent.click(next());
    await waitFor(() => expect(location()).toBe('/shard2'));
    expect(field()).toHaveValue('second as stored');
  });

  it('shows the stored text when a step is entered', () => {
    renderWizard('/shard1', { shard1: `  ${A}\t` });
    expect(field()).toHaveValue(`  ${A}\t`);
    expect(next()).toBeEnabled();
  });

  it.each([
    ['/shard2', { shard1: A }, A.toUpperCase(), '第二个助记词分片不能与第一个分片相同'],
    ['/shard3', { shard1: A, shard2: B }, ` ${B} `, '第三个助记词分片不能与第二个分片相同'],
    ['/shard3', { shard1: A, shard2: B }, A, '第三个助记词分片不能与第一个分片相同'],
  ])('on %s refuses a repeat of an earlier step', (path, seed, text, message) => {
    renderWizard(path, seed);
    type(text);
    expect(errorLine()).toBe(message);
    expect(next()).toBeDisabled();
  });

  it('blocks the field and Next while online and restores them with the text intact', () => {
    renderWizard('/shard2');
    type(B);
    goOnline(true);
    expect(field()).toBeDisabled();
    expect(next()).toBeDisabled();
    expect(networkWarning()).toHaveTextContent(
      '⚠️ 网络连接警告检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。',
    );

    goOnline(false);
    expect(field()).toBeEnabled();
    expect(field()).toHaveValue(B);
    expect(next()).toBeEnabled();
    expect(networkWarning()).toBeNull();
  });
});
