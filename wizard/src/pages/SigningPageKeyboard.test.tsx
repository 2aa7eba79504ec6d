import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { renderWizard } from '../test/renderWizard';
import {
  BATCH,
  ENCRYPTED_KEYS,
  installSigningBridge,
  unexpectedArgs,
} from '../test/signingAnswers';

/** Presses Tab until the control named `name` has focus; fails if a whole round never reaches it. */
async function tabTo(role: 'button' | 'radio' | 'textbox', name: string) {
  const target = screen.getByRole(role, { name });
  for (let i = 0; i < 30 && document.activeElement !== target; i += 1) await userEvent.tab();
  expect(target).toHaveFocus();
}

describe('signing page by keyboard alone', () => {
  it('chooses the batch and an encrypted key file, checks, then signs and saves', async () => {
    const bridge = installSigningBridge({ select_recovered_key_file: () => ENCRYPTED_KEYS });
    const { location } = renderWizard('/sign');

    await tabTo('button', '选择待签名文件');
    await userEvent.keyboard('{Enter}');
    await screen.findByText('unsigned.jsonl');

    await tabTo('radio', '使用助记词');
    await userEvent.keyboard('{ArrowDown}');
    expect(screen.getByRole('radio', { name: '使用已保存的私钥文件' })).toBeChecked();
    await tabTo('button', '选择私钥文件');
    await userEvent.keyboard(' ');
    await screen.findByLabelText('私钥文件口令');
    await userEvent.tab();
    expect(screen.getByLabelText('私钥文件口令')).toHaveFocus();
    await userEvent.keyboard('typed by keys');

    await tabTo('textbox', '允许的收款地址（可选）');
    await userEvent.keyboard('bc1qrecipient');

    await tabTo('button', '检查交易');
    await userEvent.keyboard('{Enter}');
    // The review takes focus, so the keyboard (or a screen reader) lands on what to check.
    await waitFor(() => expect(screen.getByRole('region', { name: '交易审核' })).toHaveFocus());

    await tabTo('button', '签名并保存');
    await userEvent.keyboard(' ');
    await waitFor(() => expect(location()).toBe('/signed'));
    expect(bridge.calls.find((call) => call.name === 'sign_and_save_batch')?.args).toEqual({
      batch: BATCH.content,
      to: 'bc1qrecipient',
      keysPath: ENCRYPTED_KEYS.path,
      passphrase: 'typed by keys',
    });
    expect(unexpectedArgs(bridge.calls)).toEqual([]);
  });

  it('moves focus to the error line after a refused check', async () => {
    installSigningBridge({
      review_sign_batch: () => Promise.reject(new Error('拒绝签名: 第 1 行：链 ABC 不受支持')),
    });
    renderWizard('/sign', {
      shard1: 'a',
      shard2: 'b',
      shard3: 'c',
      keyFile: 'Wallet,Chain\n',
    });
    await tabTo('button', '选择待签名文件');
    await userEvent.keyboard('{Enter}');
    await screen.findByText('unsigned.jsonl');
    await tabTo('button', '检查交易');
    await userEvent.keyboard('{Enter}');
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('拒绝签名: 第 1 行：链 ABC 不受支持');
    await waitFor(() => expect(alert.parentElement).toHaveFocus());
  });
});
