import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { deferred, type Handler } from '../test/fakeBridge';
import { errorLine, titledTexts } from '../test/queries';
import { renderWizard, sampleWords, type Seed } from '../test/renderWizard';
import { BATCH, WATCH_ONLY, installSigningBridge, unexpectedArgs } from '../test/signingAnswers';

const READY: Seed = {
  shard1: ` ${sampleWords(0).join(' ')}`,
  shard2: sampleWords(5).join(' '),
  shard3: sampleWords(9).join(' '),
  keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
  keyFilePath: '/media/usb/wallet.csv',
};
const TEXTS = {
  shard1: READY.shard1,
  shard2: READY.shard2,
  shard3: READY.shard3,
  keyFile: READY.keyFile,
};
const RUNS: Partial<Record<string, Handler>> = {
  recover_private_key: () => ({ ok: true, data: 'keys', msg: '', log_msg: '' }),
  export_private_key: () => ({ path: '/media/usb/keys.csv', fileName: 'keys.csv', summary: null }),
  verify_backup: () => ({
    ok: true,
    msg: '',
    log_msg: '',
    summary: { records: 1, wallets: 1, evm: 1, tron: 0, bitcoin: 0, bitcoinTestnet: 0, solana: 0 },
  }),
};
const button = (name: string) => screen.getByRole('button', { name });

/** Runs step 4's `run` button with READY and waits for `route`. */
async function finishRun(
  run: string,
  route: string,
  handlers: Partial<Record<string, Handler>> = {},
) {
  const bridge = installSigningBridge({ ...RUNS, ...handlers });
  const view = renderWizard('/shard4', READY);
  fireEvent.click(button(run));
  await waitFor(() => expect(view.location()).toBe(route));
  return { bridge, view };
}

describe('watch-only export', () => {
  it.each([
    { page: 'success', run: '完成恢复', route: '/success' },
    { page: 'verified', run: '仅验证备份', route: '/verified' },
  ])(
    "on the $page page exports from the run's texts as they were typed",
    async ({ run, route }) => {
      const { bridge, view } = await finishRun(run, route);
      // The steps no longer hold the texts; only this page does, for its exports.
      expect(view.entered()).toBe('empty');
      fireEvent.click(button('导出观察钱包'));
      await screen.findByText('共 12 个地址，不含私钥');
      expect(titledTexts()).toEqual(expect.arrayContaining([WATCH_ONLY.fileName, WATCH_ONLY.path]));
      expect(bridge.calls.filter((call) => call.name === 'export_watch_only')).toEqual([
        { name: 'export_watch_only', args: TEXTS },
      ]);
      expect(unexpectedArgs(bridge.calls)).toEqual([]);
    },
  );

  it('shows the overlay while the shell exports', async () => {
    const answer = deferred<unknown>();
    await finishRun('完成恢复', '/success', { export_watch_only: () => answer.promise });
    fireEvent.click(button('导出观察钱包'));
    await screen.findByText('正在导出观察钱包...');
    expect(button('导出中...')).toBeDisabled();
    answer.resolve(WATCH_ONLY);
    await waitFor(() => expect(screen.queryByText('正在导出观察钱包...')).toBeNull());
    expect(button('导出观察钱包')).toBeEnabled();
  });

  it.each([
    { name: 'a closed dialog', error: 'CANCELLED', shown: null },
    { name: 'a failed recovery', error: '助记词无效', shown: '助记词无效' },
    { name: 'a failed save', error: '保存文件失败: 磁盘已满', shown: '保存文件失败: 磁盘已满' },
  ])('$name leaves the button for another try', async ({ error, shown }) => {
    await finishRun('完成恢复', '/success', {
      export_watch_only: () => Promise.reject(new Error(error)),
    });
    fireEvent.click(button('导出观察钱包'));
    await waitFor(() => expect(errorLine()).toBe(shown));
    expect(button('导出观察钱包')).toBeEnabled();
    expect(screen.queryByText(/个地址，不含私钥$/)).toBeNull();
  });

  it('"返回首页" forgets the texts: the signing page then asks for mnemonics', async () => {
    const { view } = await finishRun('完成恢复', '/success');
    fireEvent.click(button('返回首页'));
    await waitFor(() => expect(view.location()).toBe('/'));
    fireEvent.click(button('签名交易'));
    await waitFor(() => expect(view.location()).toBe('/sign'));
    expect(button('输入助记词')).toBeInTheDocument();
  });
});

describe('signing from the success page', () => {
  it("opens the signing page with the run's mnemonics as the key source", async () => {
    const { bridge, view } = await finishRun('完成恢复', '/success');
    fireEvent.click(button('签名交易'));
    await waitFor(() => expect(view.location()).toBe('/sign'));
    expect(screen.getByRole('radio', { name: '使用助记词' })).toBeChecked();
    expect(screen.getByText('已输入 3 份助记词和钱包数据文件')).toBeInTheDocument();
    fireEvent.click(button('选择待签名文件'));
    await screen.findByText('unsigned.jsonl');
    fireEvent.click(button('检查交易'));
    await screen.findByRole('region', { name: '交易审核' });
    expect(bridge.calls.find((call) => call.name === 'review_sign_batch')?.args).toEqual({
      batch: BATCH.content,
      to: '',
      ...TEXTS,
    });
  });
});
