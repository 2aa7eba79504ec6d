import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { PRACTICE_BAND_TEXT } from './PracticeBand';
import { errorLine } from '../test/queries';
import { renderWizard } from '../test/renderWizard';
import { KIT, installSigningBridge, unexpectedArgs } from '../test/signingAnswers';

const KIT_FILE = { path: KIT.walletFile, content: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n' };
const band = () => screen.queryByRole('note', { name: '演练模式' });
const button = (name: string) => screen.getByRole('button', { name });

/** The bridge of a whole drill: the kit, then a recovery (plain or encrypted) and its exports. */
function drillBridge() {
  return installSigningBridge({
    select_key_file: () => KIT_FILE,
    recover_private_key: () => ({ ok: true, data: 'keys', msg: '', log_msg: '' }),
    export_private_key: () => ({
      path: '/tmp/practice-recovered_data.csv',
      fileName: 'x',
      summary: null,
    }),
    save_encrypted_private_key: () => ({ path: '/tmp/p.age', fileName: 'p.age', summary: null }),
    verify_backup: () => ({
      ok: true,
      msg: '',
      log_msg: '',
      summary: {
        records: 1,
        wallets: 1,
        evm: 1,
        tron: 0,
        bitcoin: 0,
        bitcoinTestnet: 0,
        solana: 0,
      },
    }),
  });
}

/** Starts a drill from the welcome page and types the kit's three mnemonics as shown. */
async function typeKitMnemonics(view: ReturnType<typeof renderWizard>) {
  fireEvent.click(button('演练模式'));
  for (const step of [1, 2, 3]) {
    await waitFor(() => expect(view.location()).toBe(`/shard${step}`));
    expect(band()).toHaveTextContent(PRACTICE_BAND_TEXT);
    // Shown for the operator to type, never filled in.
    const words = KIT.mnemonics[step - 1];
    expect(screen.getByText(words)).toBeInTheDocument();
    expect(screen.getByText(`演练助记词（第 ${step} 方），请照此输入：`)).toBeInTheDocument();
    expect(screen.getByRole('textbox')).toHaveValue('');
    fireEvent.change(screen.getByRole('textbox'), { target: { value: words } });
    fireEvent.click(button('下一步'));
  }
  await waitFor(() => expect(view.location()).toBe('/shard4'));
  expect(band()).not.toBeNull();
  fireEvent.click(screen.getByText('点击选择或拖拽文件'));
  await screen.findByText('practice-wallet.csv');
}

describe('drill', () => {
  it('shows the band on every page and asks every dialog for the practice folder and names', async () => {
    const bridge = drillBridge();
    const view = renderWizard('/');
    expect(band()).toBeNull();
    await typeKitMnemonics(view);
    fireEvent.click(button('完成恢复'));
    await waitFor(() => expect(view.location()).toBe('/success'));
    expect(band()).not.toBeNull();

    fireEvent.click(button('导出观察钱包'));
    await screen.findByText('watch_only.json');
    fireEvent.click(button('签名交易'));
    await waitFor(() => expect(view.location()).toBe('/sign'));
    expect(band()).not.toBeNull();
    fireEvent.click(button('选择待签名文件'));
    await screen.findByText('unsigned.jsonl');
    fireEvent.click(screen.getByRole('radio', { name: '使用已保存的私钥文件' }));
    fireEvent.click(button('选择私钥文件'));
    await screen.findByText('recovered_data.csv');
    fireEvent.click(screen.getByRole('radio', { name: '使用助记词' }));
    fireEvent.click(button('检查交易'));
    await screen.findByRole('region', { name: '交易审核' });
    fireEvent.click(button('签名并保存'));
    await waitFor(() => expect(view.location()).toBe('/signed'));
    expect(band()).not.toBeNull();

    const practice = (name: string) =>
      bridge.calls.filter((call) => call.name === name).map((call) => call.args.practice);
    for (const name of [
      'select_key_file',
      'export_private_key',
      'export_watch_only',
      'select_sign_batch',
      'select_recovered_key_file',
      'sign_and_save_batch',
    ])
      expect(practice(name), name).toEqual([true]);
    // The review opens no dialog and saves nothing: it takes no drill flag.
    expect(practice('review_sign_batch')).toEqual([undefined]);
    expect(bridge.calls.find((call) => call.name === 'recover_private_key')?.args).toEqual({
      shard1: KIT.mnemonics[0],
      shard2: KIT.mnemonics[1],
      shard3: KIT.mnemonics[2],
      keyFile: KIT_FILE.content,
    });
    expect(unexpectedArgs(bridge.calls)).toEqual([]);
  });

  it('passes the flag to the encrypted save and shows the band on the verified page', async () => {
    const bridge = drillBridge();
    const view = renderWizard('/');
    await typeKitMnemonics(view);
    fireEvent.click(button('仅验证备份'));
    await waitFor(() => expect(view.location()).toBe('/verified'));
    expect(band()).not.toBeNull();
    fireEvent.click(button('返回首页'));
    await waitFor(() => expect(view.location()).toBe('/'));

    await typeKitMnemonics(view);
    fireEvent.click(screen.getByRole('checkbox', { name: '加密保存私钥文件' }));
    fireEvent.change(screen.getByLabelText('加密口令'), { target: { value: 'practice pass 12' } });
    fireEvent.change(screen.getByLabelText('再次输入加密口令'), {
      target: { value: 'practice pass 12' },
    });
    fireEvent.click(button('完成恢复'));
    await waitFor(() => expect(view.location()).toBe('/success'));
    expect(
      bridge.calls.find((call) => call.name === 'save_encrypted_private_key')?.args.practice,
    ).toBe(true);
  });

  it.each([
    { name: '"退出演练"', leave: '退出演练', bandOnWelcome: false },
    // Back on the welcome page the drill lasts until the next choice there.
    { name: 'the welcome page and a new choice', leave: '重新开始', bandOnWelcome: true },
  ])('ends by $name: no band, no kit words, and the dialogs get no flag', async (c) => {
    const bridge = drillBridge();
    const view = renderWizard('/');
    await typeKitMnemonics(view);
    fireEvent.click(button(c.leave));
    await waitFor(() => expect(view.location()).toBe('/'));
    expect(view.entered()).toBe('empty');
    expect(band() !== null).toBe(c.bandOnWelcome);

    bridge.calls.length = 0;
    fireEvent.click(button('签名交易'));
    await waitFor(() => expect(view.location()).toBe('/sign'));
    expect(band()).toBeNull();
    fireEvent.click(button('选择待签名文件'));
    await screen.findByText('unsigned.jsonl');
    expect(bridge.calls).toEqual([{ name: 'select_sign_batch', args: {} }]);
    fireEvent.click(button('输入助记词'));
    await waitFor(() => expect(view.location()).toBe('/shard1'));
    expect(screen.queryByText(KIT.mnemonics[0])).toBeNull();
    expect(screen.queryByText(/^演练助记词/)).toBeNull();
  });

  it.each([
    { name: 'the shell has no kit', answer: () => Promise.reject(new Error('演练材料不存在')) },
    { name: 'an answer without three mnemonics', answer: () => ({ mnemonics: ['a', 'b'] }) },
  ])('$name: the error on the welcome page, and no drill', async ({ answer }) => {
    installSigningBridge({ practice_kit: answer });
    const view = renderWizard('/');
    fireEvent.click(button('演练模式'));
    await waitFor(() => expect(errorLine()).toBe('演练材料不存在'));
    expect(view.location()).toBe('/');
    expect(band()).toBeNull();
  });
});
