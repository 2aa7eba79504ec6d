import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { deferred } from '../test/fakeBridge';
import { goOnline } from '../test/network';
import { errorLine, networkWarning } from '../test/queries';
import { renderWizard, sampleWords, type Seed } from '../test/renderWizard';
import {
  BATCH,
  ENCRYPTED_KEYS,
  OTHER_BATCH,
  REVIEW,
  SIGNED,
  installSigningBridge,
  unexpectedArgs,
} from '../test/signingAnswers';

const HELD: Seed = {
  shard1: sampleWords(0).join(' '),
  shard2: sampleWords(5).join(' '),
  shard3: sampleWords(9).join(' '),
  keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
  keyFilePath: '/media/usb/wallet.csv',
};
const MNEMONIC_ARGS = {
  shard1: HELD.shard1,
  shard2: HELD.shard2,
  shard3: HELD.shard3,
  keyFile: HELD.keyFile,
};

const button = (name: string) => screen.getByRole('button', { name });
const checkButton = () => button('检查交易');
const signButton = () => button('签名并保存');
const review = () => screen.queryByRole('region', { name: '交易审核' });
const callsOf = (
  bridge: { calls: Array<{ name: string; args: Record<string, unknown> }> },
  name: string,
) => bridge.calls.filter((call) => call.name === name).map((call) => call.args);

async function chooseBatch() {
  fireEvent.click(button('选择待签名文件'));
  await screen.findByText('unsigned.jsonl');
}

async function showReview() {
  await waitFor(() => expect(checkButton()).toBeEnabled());
  fireEvent.click(checkButton());
  await waitFor(() => expect(review()).not.toBeNull());
}

/** The texts of a table's body cells, row by row. */
function bodyRows(caption: string): string[][] {
  const table = screen.getByRole('table', { name: caption });
  const [, body] = within(table).getAllByRole('rowgroup');
  return within(body)
    .getAllByRole('row')
    .map((row) =>
      within(row)
        .getAllByRole('cell')
        .map((cell) => cell.textContent ?? ''),
    );
}

describe('signing page review', () => {
  it.each([
    {
      name: 'the mnemonics the wizard holds',
      seed: HELD,
      pick: async () => {},
      keys: MNEMONIC_ARGS,
    },
    {
      name: 'a plain saved key file',
      seed: {},
      pick: async () => {
        fireEvent.click(screen.getByRole('radio', { name: '使用已保存的私钥文件' }));
        fireEvent.click(button('选择私钥文件'));
        await screen.findByText('recovered_data.csv');
        expect(screen.queryByLabelText('私钥文件口令')).toBeNull();
      },
      keys: { keysPath: '/media/usb/recovered_data.csv', passphrase: '' },
    },
    {
      name: 'an encrypted saved key file and its passphrase',
      seed: {},
      pick: async () => {
        fireEvent.click(screen.getByRole('radio', { name: '使用已保存的私钥文件' }));
        fireEvent.click(button('选择私钥文件'));
        const field = await screen.findByLabelText('私钥文件口令');
        // No check without the passphrase: the shell could only refuse.
        expect(checkButton()).toBeDisabled();
        fireEvent.change(field, { target: { value: 'correct horse battery' } });
      },
      keys: { keysPath: '/media/usb/recovered_data.csv.age', passphrase: 'correct horse battery' },
      handlers: { select_recovered_key_file: () => ENCRYPTED_KEYS },
    },
  ])('from $name shows the totals on top, then one row per line', async (c) => {
    const bridge = installSigningBridge(c.handlers);
    renderWizard('/sign', c.seed);
    expect(checkButton()).toBeDisabled();
    await chooseBatch();
    expect(screen.getByText('共 2 行')).toBeInTheDocument();
    await c.pick();
    await showReview();

    expect(callsOf(bridge, 'review_sign_batch')).toEqual([
      { batch: BATCH.content, to: '', ...c.keys },
    ]);
    const [totals, lines] = within(review()!).getAllByRole('table');
    expect(totals).toHaveAccessibleName('合计');
    expect(lines).toHaveAccessibleName('逐行明细');
    expect(bodyRows('合计')).toEqual([
      ['BNB', '0x2222222222222222222222222222222222222222', '1.5'],
      ['BTC', 'bc1qrecipient', '0.001'],
    ]);
    expect(bodyRows('逐行明细')).toEqual([
      [
        '1',
        'BSCBNB Smart Chain（chain id 56）',
        '发送方 0x1111111111111111111111111111111111111111' +
          '0x2222222222222222222222222222222222222222 1.5 BNB （原始值 1500000000000000000）',
        '手续费上限: 0.000105 BNBnonce: 7⚠️ 调用合约: 0x2222222222222222222222222222222222222222',
      ],
      [
        '2',
        'BTC比特币主网',
        '发送方 bc1qinputone, bc1qinputtwo' +
          'bc1qrecipient 0.001 BTC （原始值 100000）bc1qchange 0.0042 BTC （原始值 420000）找零',
        '手续费: 0.00000282 BTC',
      ],
    ]);
    // Only the change output carries the mark.
    expect(screen.getByText('找零').closest('li')).toHaveTextContent('bc1qchange');
    for (const text of [REVIEW.warnings[0], REVIEW.lines[0].warnings[0]])
      expect(screen.getByText(`⚠️ ${text}`)).toHaveClass('save-warning');
    expect(errorLine()).toBeNull();
    expect(signButton()).toBeEnabled();
    expect(unexpectedArgs(bridge.calls)).toEqual([]);
  });

  it('sends the pinned destinations as `to`, the same to the review and the signing', async () => {
    const bridge = installSigningBridge();
    const { location } = renderWizard('/sign', HELD);
    await chooseBatch();
    const pins =
      ' 0x2222222222222222222222222222222222222222,\nbc1qrecipient  TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE\n';
    fireEvent.change(screen.getByLabelText('允许的收款地址（可选）'), { target: { value: pins } });
    await showReview();
    fireEvent.click(signButton());
    await waitFor(() => expect(location()).toBe('/signed'));

    const reviewed = { batch: BATCH.content, to: pins.trim(), ...MNEMONIC_ARGS };
    expect(callsOf(bridge, 'review_sign_batch')).toEqual([reviewed]);
    // Outside a drill the signing gets nothing but what was reviewed.
    expect(callsOf(bridge, 'sign_and_save_batch')).toEqual([reviewed]);
    expect(unexpectedArgs(bridge.calls)).toEqual([]);
  });

  it('shows the saved file and the next steps of the families in the batch only', async () => {
    const warning =
      '此存储介质无法保护文件权限，其他用户可能读取该文件；请移至受保护的存储位置，或用后删除。';
    installSigningBridge({ sign_and_save_batch: () => ({ ...SIGNED, warnings: [warning] }) });
    const { location, entered } = renderWizard('/sign', HELD);
    await chooseBatch();
    await showReview();
    fireEvent.click(signButton());
    await waitFor(() => expect(location()).toBe('/signed'));
    // Signed and saved: the mnemonics are forgotten.
    expect(entered()).toBe('empty');
    expect(screen.getByText(`⚠️ ${warning}`)).toHaveClass('save-warning');

    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('签名完成');
    expect(screen.getByTitle(SIGNED.path)).toHaveTextContent(SIGNED.path);
    expect(screen.getByText('文件中不含任何私钥')).toBeInTheDocument();
    const steps = within(screen.getByRole('heading', { name: '在联网电脑上广播' }).parentElement!);
    expect(
      steps.getAllByRole('listitem').map((item) => item.querySelector('strong')?.textContent),
    ).toEqual(['EVM', 'Bitcoin']);
    expect(steps.getByText('cast publish <已签名交易>')).toBeInTheDocument();
    expect(steps.getByText('bitcoin-cli sendrawtransaction <tx>')).toBeInTheDocument();
    expect(steps.getByText('bitcoin-cli finalizepsbt <psbt>')).toBeInTheDocument();
    expect(steps.queryByText(/sendRawTransaction/)).toBeNull();
  });
});

describe('signing page refusals', () => {
  const REFUSAL = '拒绝签名: 第 2 行：收款地址 bc1qrecipient 不在允许的收款地址中';
  it.each([
    { name: 'a refusal', error: REFUSAL },
    { name: 'a failed recovery', error: '助记词无效' },
    { name: 'a wrong passphrase', error: '解密失败: 口令错误' },
    { name: 'the online refusal', error: '此工具必须在离线环境下使用，请断开网络连接' },
  ])('the review shows $name in the error line, with nothing to sign', async ({ error }) => {
    const bridge = installSigningBridge({
      review_sign_batch: () => Promise.reject(new Error(error)),
    });
    renderWizard('/sign', HELD);
    await chooseBatch();
    fireEvent.click(checkButton());
    await waitFor(() => expect(errorLine()).toBe(error));
    expect(screen.getByRole('alert')).toHaveClass('error-message');
    expect(review()).toBeNull();
    expect(signButton()).toBeDisabled();
    expect(bridge.names()).not.toContain('sign_and_save_batch');
  });

  it.each([
    { name: 'a refusal at signing', error: REFUSAL, shown: REFUSAL },
    { name: 'a failed signing', error: '签名失败: 交易无效', shown: '签名失败: 交易无效' },
    { name: 'a failed save', error: '保存文件失败: 磁盘已满', shown: '保存文件失败: 磁盘已满' },
    { name: 'a closed save dialog', error: 'CANCELLED', shown: null },
  ])('$name stays on the page with the review', async ({ error, shown }) => {
    installSigningBridge({ sign_and_save_batch: () => Promise.reject(new Error(error)) });
    const { location } = renderWizard('/sign', HELD);
    await chooseBatch();
    await showReview();
    fireEvent.click(signButton());
    await waitFor(() => expect(signButton()).toBeEnabled());
    expect(errorLine()).toBe(shown);
    expect(location()).toBe('/sign');
    expect(review()).not.toBeNull();
  });

  it('a closed batch dialog keeps the page as it was, a failed read says why', async () => {
    let answer: () => unknown = () => Promise.reject(new Error('CANCELLED'));
    installSigningBridge({ select_sign_batch: () => answer() });
    renderWizard('/sign', HELD);
    fireEvent.click(button('选择待签名文件'));
    await waitFor(() => expect(button('选择待签名文件')).toBeEnabled());
    expect(errorLine()).toBeNull();
    expect(screen.queryByText('unsigned.jsonl')).toBeNull();

    answer = () => Promise.reject(new Error('读取文件失败: 权限不足'));
    fireEvent.click(button('选择待签名文件'));
    await waitFor(() => expect(errorLine()).toBe('读取文件失败: 权限不足'));
  });

  it('while online: the warning, and neither check nor signing', async () => {
    installSigningBridge();
    renderWizard('/sign', HELD);
    await chooseBatch();
    await showReview();
    goOnline(true);
    expect(networkWarning()).not.toBeNull();
    expect(checkButton()).toBeDisabled();
    expect(signButton()).toBeDisabled();
    goOnline(false);
    expect(signButton()).toBeEnabled();
  });
});

describe('signing page changes', () => {
  it.each<{ name: string; change: () => unknown }>([
    {
      name: 'another batch',
      change: async () => {
        fireEvent.click(button('选择待签名文件'));
        await screen.findByText('unsigned-2.jsonl');
      },
    },
    {
      name: 'the other key source',
      change: () => fireEvent.click(screen.getByRole('radio', { name: '使用已保存的私钥文件' })),
    },
    {
      name: 'edited pins',
      change: () =>
        fireEvent.change(screen.getByLabelText('允许的收款地址（可选）'), {
          target: { value: 'bc1qrecipient' },
        }),
    },
  ])('$name discards the review shown', async ({ change }) => {
    const batches = [BATCH, OTHER_BATCH];
    const bridge = installSigningBridge({ select_sign_batch: () => batches.shift() });
    renderWizard('/sign', HELD);
    await chooseBatch();
    await showReview();
    await change();
    expect(review()).toBeNull();
    expect(signButton()).toBeDisabled();
    expect(bridge.names()).not.toContain('sign_and_save_batch');
  });

  it('a new passphrase or key file discards the review of the old one', async () => {
    const files = [ENCRYPTED_KEYS, { ...ENCRYPTED_KEYS, path: '/media/usb/other.csv.age' }];
    installSigningBridge({ select_recovered_key_file: () => files.shift() });
    renderWizard('/sign');
    await chooseBatch();
    fireEvent.click(screen.getByRole('radio', { name: '使用已保存的私钥文件' }));
    fireEvent.click(button('选择私钥文件'));
    fireEvent.change(await screen.findByLabelText('私钥文件口令'), { target: { value: 'one' } });
    await showReview();
    fireEvent.change(screen.getByLabelText('私钥文件口令'), { target: { value: 'two' } });
    expect(review()).toBeNull();

    await showReview();
    fireEvent.click(button('选择私钥文件'));
    await screen.findByTitle('/media/usb/other.csv.age');
    expect(review()).toBeNull();
    // The passphrase of the old file is not sent with the new one.
    expect(screen.getByLabelText('私钥文件口令')).toHaveValue('');
  });

  it('shows the overlay while the shell checks, with the buttons blocked', async () => {
    const answer = deferred<unknown>();
    installSigningBridge({ review_sign_batch: () => answer.promise });
    renderWizard('/sign', HELD);
    await chooseBatch();
    fireEvent.click(checkButton());
    await screen.findByText('正在检查交易...');
    expect(button('选择待签名文件')).toBeDisabled();
    expect(checkButton()).toBeDisabled();
    answer.resolve(REVIEW);
    await waitFor(() => expect(screen.queryByText('正在检查交易...')).toBeNull());
    expect(review()).not.toBeNull();
  });
});

describe('signing page with no mnemonics held', () => {
  it('leads through the three steps and step 4, back to the page with the batch kept', async () => {
    const typed = [sampleWords(1).join(' '), sampleWords(2).join(' '), sampleWords(3).join(' ')];
    const bridge = installSigningBridge({
      select_key_file: () => ({ path: '/media/usb/wallet.csv', content: 'Wallet,Chain\n' }),
    });
    const { location } = renderWizard('/sign');
    await chooseBatch();
    fireEvent.click(button('输入助记词'));
    for (const [i, text] of typed.entries()) {
      await waitFor(() => expect(location()).toBe(`/shard${i + 1}`));
      fireEvent.change(screen.getByRole('textbox'), { target: { value: text } });
      fireEvent.click(button('下一步'));
    }
    await waitFor(() => expect(location()).toBe('/shard4'));
    // Step 4 in this mode recovers nothing: its last button leads back.
    expect(screen.queryByRole('button', { name: '完成恢复' })).toBeNull();
    expect(screen.queryByRole('button', { name: '仅验证备份' })).toBeNull();
    expect(screen.queryByRole('checkbox', { name: '加密保存私钥文件' })).toBeNull();
    expect(button('返回签名页')).toBeDisabled();
    fireEvent.click(screen.getByText('点击选择或拖拽文件'));
    await screen.findByText('wallet.csv');
    fireEvent.click(button('返回签名页'));

    await waitFor(() => expect(location()).toBe('/sign'));
    expect(screen.getByText('unsigned.jsonl')).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: '使用助记词' })).toBeChecked();
    expect(screen.getByText('已输入 3 份助记词和钱包数据文件')).toBeInTheDocument();
    await showReview();
    expect(callsOf(bridge, 'review_sign_batch')).toEqual([
      {
        batch: BATCH.content,
        to: '',
        shard1: typed[0],
        shard2: typed[1],
        shard3: typed[2],
        keyFile: 'Wallet,Chain\n',
      },
    ]);
    expect(bridge.names()).not.toContain('recover_private_key');
  });

  it('"返回首页" forgets the batch and the pins', async () => {
    installSigningBridge();
    const { location, entered } = renderWizard('/sign', HELD);
    await chooseBatch();
    fireEvent.change(screen.getByLabelText('允许的收款地址（可选）'), { target: { value: 'x' } });
    fireEvent.click(button('返回首页'));
    await waitFor(() => expect(location()).toBe('/'));
    expect(entered()).toBe('empty');
    fireEvent.click(button('签名交易'));
    await waitFor(() => expect(location()).toBe('/sign'));
    expect(screen.queryByText('unsigned.jsonl')).toBeNull();
    expect(screen.getByLabelText('允许的收款地址（可选）')).toHaveValue('');
    expect(button('输入助记词')).toBeInTheDocument();
  });
});
