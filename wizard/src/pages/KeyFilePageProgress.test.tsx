import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { groupThousands, timeLeftText } from '../components/RunProgress';
import type { RecoverResult } from '../native/types';
import { deferred, installBridge } from '../test/fakeBridge';
import { renderWizard, sampleWords } from '../test/renderWizard';
import { WINDOW_MAX_WALLET_CHARS, WINDOW_WALLET_TOO_LARGE } from '../messages';

const SEED = {
  shard1: sampleWords(0).join(' '),
  shard2: sampleWords(5).join(' '),
  shard3: sampleWords(9).join(' '),
  keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
  keyFilePath: 'wallet.csv',
};
const OK: RecoverResult = { ok: true, data: 'Wallet,Chain,Address,Sk\n', msg: '', log_msg: '' };

describe('the running overlay', () => {
  it('shows the count and, after a few chunks, the time left', async () => {
    const pending = deferred<RecoverResult>();
    let done = 0;
    installBridge({
      recover_private_key: () => pending.promise,
      recovery_progress: () => ({ running: true, done: (done += 15000), total: 100000 }),
      export_private_key: () => null,
    });
    const { location } = renderWizard('/shard4', SEED);
    fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));

    await screen.findByText('已完成 15,000 / 100,000 条记录', {}, { timeout: 3000 });
    await screen.findByText(/^预计剩余约 \d+ 秒$/, {}, { timeout: 5000 });
    expect(screen.getByText('正在恢复私钥...')).toBeInTheDocument();
    expect(screen.getByText('请稍候，这可能需要几秒钟')).toBeInTheDocument();

    await act(async () => pending.resolve(OK));
    await waitFor(() => expect(location()).toBe('/success'));
  });

  it.each([
    ['the shell stops the run', 'reject'],
    ['the run ends just after the click', 'resolve'],
  ])('"取消": stays on step 4 with no message and no save dialog when %s', async (_w, how) => {
    const pending = deferred<RecoverResult>();
    const bridge = installBridge({
      recover_private_key: () => pending.promise,
      recovery_progress: () => ({ running: true, done: 2000, total: 100000 }),
      cancel_recovery: () => {
        if (how === 'reject') pending.reject(new Error('CANCELLED'));
        else pending.resolve(OK);
        return null;
      },
      export_private_key: () => null,
    });
    const { location } = renderWizard('/shard4', SEED);
    fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
    await waitFor(() => expect(bridge.names()).toContain('recover_private_key'));
    fireEvent.click(screen.getByRole('button', { name: '取消' }));

    await waitFor(() => expect(screen.queryByText('正在恢复私钥...')).toBeNull());
    expect(location()).toBe('/shard4');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(bridge.names()).toContain('cancel_recovery');
    expect(bridge.names()).not.toContain('export_private_key');
    expect(screen.getByRole('button', { name: '完成恢复' })).toBeEnabled();
  });

  it('refuses a wallet data file over the window limit at once, naming the terminal tool', () => {
    const bridge = installBridge({});
    const keyFile = SEED.keyFile + 'x'.repeat(WINDOW_MAX_WALLET_CHARS);
    renderWizard('/shard4', { ...SEED, keyFile });
    fireEvent.click(screen.getByRole('button', { name: '仅验证备份' }));
    expect(screen.getByRole('alert').textContent).toBe(WINDOW_WALLET_TOO_LARGE);
    expect(screen.getByRole('alert').textContent).toContain('kestrune-recovery-cli');
    expect(bridge.calls).toEqual([]);
    expect(screen.queryByText('正在恢复私钥...')).toBeNull();
  });

  it('formats counts and the time left', () => {
    expect([0, 999, 1000, 45000, 1000000].map(groupThousands)).toEqual([
      '0',
      '999',
      '1,000',
      '45,000',
      '1,000,000',
    ]);
    expect([0.2, 42.4, 60, 125].map(timeLeftText)).toEqual([
      '预计剩余约 1 秒',
      '预计剩余约 42 秒',
      '预计剩余约 1 分 0 秒',
      '预计剩余约 2 分 5 秒',
    ]);
  });
});
