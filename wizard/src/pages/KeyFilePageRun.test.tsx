import { fireEvent, screen, waitFor } from '@testing-library/react';
import { expect, it } from 'vitest';
import { installBridge } from '../test/fakeBridge';
import { renderWizard, sampleWords } from '../test/renderWizard';

it('step 4 shows the overlay before it sends the recovery command', async () => {
  let overlayAtCall: HTMLElement | null = null;
  installBridge({
    recover_private_key: () => {
      overlayAtCall = screen.queryByText('正在恢复私钥...');
      return { ok: false, data: '', msg: 'no', log_msg: '' };
    },
  });
  renderWizard('/shard4', {
    shard1: sampleWords(0).join(' '),
    shard2: sampleWords(5).join(' '),
    shard3: sampleWords(9).join(' '),
    keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
    keyFilePath: 'wallet.csv',
  });
  fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
  await waitFor(() => expect(screen.getByText('no')).toBeInTheDocument());
  expect(overlayAtCall).not.toBeNull();
});
