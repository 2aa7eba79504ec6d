import { fireEvent, screen, waitFor } from '@testing-library/react';
import { expect, it } from 'vitest';
import { installBridge } from '../test/fakeBridge';
import { renderWizard, sampleWords } from '../test/renderWizard';

// Step 4 with three valid mnemonics and the wallet file text keyFile.
function renderStep4(keyFile: string) {
  renderWizard('/shard4', {
    shard1: sampleWords(0).join(' '),
    shard2: sampleWords(5).join(' '),
    shard3: sampleWords(9).join(' '),
    keyFile,
    keyFilePath: 'wallet.csv',
  });
}

it('step 4 shows the overlay before it sends the recovery command', async () => {
  let overlayAtCall: HTMLElement | null = null;
  installBridge({
    recover_private_key: () => {
      overlayAtCall = screen.queryByText('正在恢复私钥...');
      return { ok: false, data: '', msg: 'no', log_msg: '' };
    },
  });
  renderStep4('Wallet,EcdPk,EddPk,Chain,Address,Path\n');
  fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
  await waitFor(() => expect(screen.getByText('no')).toBeInTheDocument());
  expect(overlayAtCall).not.toBeNull();
});

// The shell turns a run that recovered no record into a failure with this message.
const NO_RECORDS = '钱包数据文件中没有可恢复的记录';

it.each([
  {
    button: '完成恢复',
    command: 'recover_private_key',
    answer: { ok: false, data: '', msg: NO_RECORDS, log_msg: '' },
  },
  {
    button: '仅验证备份',
    command: 'verify_backup',
    answer: { ok: false, msg: NO_RECORDS, log_msg: '', summary: null },
  },
])('$command of no record shows the message as is and no save dialog', async (c) => {
  const bridge = installBridge({
    [c.command]: () => c.answer,
    export_private_key: () => null,
  });
  renderStep4('Wallet,EcdPk,EddPk,Chain,Address\n');
  fireEvent.click(screen.getByRole('button', { name: c.button }));
  await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent(NO_RECORDS));
  expect(screen.getByRole('alert').textContent).toBe(NO_RECORDS);
  expect(bridge.names()).toEqual([c.command]);
  expect(screen.getByRole('button', { name: '完成恢复' })).toBeEnabled();
});
