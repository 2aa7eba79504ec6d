import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { KeyFileSummary, VerifyResult } from '../native/types';
import { installBridge, removeBridge, type Handler } from '../test/fakeBridge';
import { errorLine, shownCounts, titledTexts } from '../test/queries';
import { renderWizard, sampleWords, type Seed } from '../test/renderWizard';

const READY: Seed = {
  shard1: ` ${sampleWords(0).join(' ')}`,
  shard2: sampleWords(5).join(' ').toUpperCase(),
  shard3: sampleWords(9).join(' '),
  keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
  keyFilePath: '/media/usb/wallet.csv',
};
const SUMMARY: KeyFileSummary = {
  records: 40,
  wallets: 35,
  evm: 14,
  tron: 8,
  bitcoin: 7,
  bitcoinTestnet: 3,
  solana: 8,
};
const SHOWN = '记录数40钱包数35EVM14Tron8Bitcoin7Bitcoin 测试网3Solana8';
const verified: VerifyResult = { ok: true, msg: '', log_msg: '', summary: SUMMARY };

const verifyButton = () => screen.getByRole('button', { name: /仅验证备份|验证中/ });

describe('verify only', () => {
  it('sits beside "完成恢复" and is enabled like it', async () => {
    renderWizard('/shard4', { ...READY, keyFile: '' });
    const buttons = screen.getAllByRole('button').map((b) => b.textContent);
    expect(buttons).toEqual(['更换文件', '重新开始', '仅验证备份', '完成恢复']);
    expect(verifyButton()).toBeDisabled();
  });

  it('verifies, shows the counts and that no key was saved, and "返回首页" empties everything', async () => {
    const bridge = installBridge({ verify_backup: () => verified, version: () => 'v0.1.3.1' });
    const { location, entered } = renderWizard('/shard4', READY);
    expect(entered()).toBe('kept');
    fireEvent.click(verifyButton());
    await waitFor(() => expect(location()).toBe('/verified'));

    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('备份验证通过');
    expect(shownCounts()).toBe(SHOWN);
    expect(screen.getByText('未保存任何私钥')).toBeInTheDocument();
    expect(entered()).toBe('empty');
    const { keyFilePath: _path, ...texts } = READY;
    expect(bridge.calls).toEqual([{ name: 'verify_backup', args: texts }]);

    fireEvent.click(screen.getByRole('button', { name: '返回首页' }));
    await waitFor(() => expect(location()).toBe('/'));
  });

  // The same messages as a failed recovery, and the page stays on step 4 with everything kept.
  it.each<[string, Handler | undefined, string | null]>([
    [
      'core failure',
      () => ({ ok: false, msg: '助记词无效', log_msg: 'x', summary: null }),
      '助记词无效',
    ],
    [
      'core failure without a message',
      () => ({ ok: false, msg: '', log_msg: 'x', summary: null }),
      '恢复失败',
    ],
    [
      'refused by the shell',
      () => Promise.reject(new Error('所有分片都不能为空')),
      '恢复失败: 所有分片都不能为空',
    ],
    ['no bridge', undefined, '恢复失败: 本地命令接口不可用: window.__kestrune 未注入'],
  ])('%s', async (_name, handler, message) => {
    if (handler) installBridge({ verify_backup: handler });
    else removeBridge();
    const { location, entered } = renderWizard('/shard4', READY);
    fireEvent.click(verifyButton());
    await waitFor(() => expect(errorLine()).toBe(message));
    expect(location()).toBe('/shard4');
    expect(entered()).toBe('kept');
    expect(verifyButton()).toHaveTextContent('仅验证备份');
    expect(verifyButton()).toBeEnabled();
  });
});

describe('success page after a save', () => {
  it.each<[string, unknown, string[], string | null]>([
    [
      'shows the saved file and its counts',
      { path: '/home/u/导出/keys.csv', fileName: 'keys.csv', summary: SUMMARY },
      ['keys.csv', '/home/u/导出/keys.csv'],
      SHOWN,
    ],
    [
      'without counts from the shell',
      { path: '/k.csv', fileName: 'k.csv', summary: null },
      ['k.csv', '/k.csv'],
      null,
    ],
    // The file is saved; an answer without its details only leaves the name out.
    ['from an answer of null', null, [], null],
    ['from an answer without the file name', { path: '/k.csv', summary: SUMMARY }, [], null],
    ['from an answer that is not an object', 'keys.csv', [], null],
  ])('%s, with the mnemonics dropped', async (_name, answer, file, counts) => {
    installBridge({
      recover_private_key: () => ({ ok: true, data: 'keys', msg: '', log_msg: '' }),
      export_private_key: () => answer,
    });
    const { location, entered } = renderWizard('/shard4', READY);
    fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
    await waitFor(() => expect(location()).toBe('/success'));
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('恢复成功');
    expect(titledTexts()).toEqual(file);
    expect(shownCounts()).toBe(counts);
    expect(entered()).toBe('empty');
  });
});
