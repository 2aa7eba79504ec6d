import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from './App';
import { installBridge } from './test/fakeBridge';
import { sampleWords } from './test/renderWizard';

describe('the whole wizard', () => {
  it('carries the three mnemonics as typed and the chosen file into the recovery, then saves', async () => {
    window.history.replaceState(null, '', '/');
    const typed = [
      ` ${sampleWords(1).join(' ')}`,
      sampleWords(2).join('\t'),
      `${sampleWords(3).join('\n')}\n\n`,
    ];
    const bridge = installBridge({
      version: () => 'v0.1.3.1',
      select_key_file: () => ({ path: '/media/usb/wallet.csv', content: '\ufeffWallet,Chain\n' }),
      recover_private_key: () => ({ ok: true, data: 'recovered', msg: '', log_msg: '' }),
      export_private_key: () => null,
    });
    render(<App />);

    fireEvent.click(await screen.findByRole('button', { name: '开始恢复' }));
    for (const [i, text] of typed.entries()) {
      await waitFor(() => expect(window.location.pathname).toBe(`/shard${i + 1}`));
      expect(screen.getByRole('textbox')).toHaveValue('');
      fireEvent.change(screen.getByRole('textbox'), { target: { value: text } });
      fireEvent.click(screen.getByRole('button', { name: '下一步' }));
    }
    await waitFor(() => expect(window.location.pathname).toBe('/shard4'));
    fireEvent.click(screen.getByText('点击选择或拖拽文件'));
    // The button exists (disabled) before the chosen file arrives: wait for the file.
    await screen.findByText('wallet.csv');
    const finish = screen.getByRole('button', { name: '完成恢复' });
    await waitFor(() => expect(finish).toBeEnabled());
    fireEvent.click(finish);
    await screen.findByText('恢复成功');
    expect(window.location.pathname).toBe('/success');

    // The success page's question is asked once its effects have run.
    await waitFor(() =>
      expect(bridge.calls.slice(1)).toEqual([
        { name: 'select_key_file', args: {} },
        {
          name: 'recover_private_key',
          args: {
            shard1: typed[0],
            shard2: typed[1],
            shard3: typed[2],
            keyFile: '\ufeffWallet,Chain\n',
          },
        },
        { name: 'export_private_key', args: { content: 'recovered', summary: true } },
        // The success page asks once whether to add the live image's line.
        { name: 'session_info', args: {} },
      ]),
    );
  });
});
