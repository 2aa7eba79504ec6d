import { act, createEvent, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { RecoverResult } from '../native/types';
import { deferred, installBridge, type Handler } from '../test/fakeBridge';
import { goOnline } from '../test/network';
import { errorLine, networkWarning, titledTexts } from '../test/queries';
import { renderWizard, sampleWords, type Seed } from '../test/renderWizard';

const SHARDS = {
  shard1: ` ${sampleWords(0).join(' ')}`,
  shard2: sampleWords(5).join('  ').toUpperCase(),
  shard3: `${sampleWords(9).join(' ')}\n`,
};
const WALLET = 'Wallet,EcdPk,EddPk,Chain,Address,Path\n';
const READY: Seed = { ...SHARDS, keyFile: WALLET, keyFilePath: '/home/user/wallets/wallet.csv' };
const RECOVERED = 'wallet,chain,address,sk\n';
const ok = (data = RECOVERED): RecoverResult => ({ ok: true, data, msg: '', log_msg: '' });

const finish = () => screen.getByRole('button', { name: /完成恢复|处理中/ });
const startOver = () => screen.getByRole('button', { name: '重新开始' });
const PLACEHOLDER = '点击选择或拖拽文件';
/** The placeholder shown while no file is chosen, found by its changing text. */
const placeholder = () => screen.getByText(/^(点击选择或拖拽文件|松开鼠标上传)$/).parentElement!;
/**
 * Something the file area shows, to drag over or drop on: the placeholder's hint, or the
 * button beside a chosen file. The events reach the area as a real drop on it does.
 */
const inFileArea = () =>
  screen.queryByText('支持 CSV 格式') ?? screen.getByRole('button', { name: '更换文件' });

function csv(name: string, bytes: BlobPart[] = ['a,b\n']): File {
  return new File(bytes, name, { type: 'text/csv' });
}

/** Drops `files` on the drop area and waits for the page to settle. */
async function drop(files: File[]) {
  fireEvent.drop(inFileArea(), { dataTransfer: { files, types: ['Files'] } });
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
}

/** Presses "完成恢复" and waits until the run is over: back to idle on step 4, or gone from it. */
async function runOnce() {
  fireEvent.click(finish());
  await waitFor(() => expect(screen.queryByRole('button', { name: '处理中...' })).toBeNull());
}

describe('step 4 page', () => {
  it('shows the header, the placeholder and the disabled finish button', () => {
    renderWizard('/shard4', SHARDS);
    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('📁 导入钱包数据文件');
    expect(screen.getByText('步骤 4 / 4')).toBeInTheDocument();
    for (const n of ['1', '2', '3', '4']) expect(screen.getByText(n)).toHaveClass('active');
    expect(screen.getByText('选择钱包数据文件')).toBeInTheDocument();
    expect(placeholder()).toHaveTextContent('📂点击选择或拖拽文件支持 CSV 格式');
    expect(titledTexts()).toEqual([]);
    expect(finish()).toBeDisabled();
    expect(startOver()).toBeEnabled();
  });

  it('takes the file chosen in the open dialog and shows its name and path', async () => {
    const bridge = installBridge({
      select_key_file: () => ({ path: '/home/user/wallets/wallet.csv', content: WALLET }),
    });
    renderWizard('/shard4', SHARDS);
    await drop([csv('notes.txt')]);
    expect(errorLine()).toBe('只支持 CSV 格式文件');

    fireEvent.click(screen.getByText(PLACEHOLDER));
    expect(await screen.findByText('wallet.csv')).toHaveClass('file-name');
    expect(titledTexts()).toEqual(['wallet.csv', '/home/user/wallets/wallet.csv']);
    expect(errorLine()).toBeNull();
    expect(finish()).toBeEnabled();

    fireEvent.click(screen.getByRole('button', { name: '更换文件' }));
    await waitFor(() => expect(bridge.names()).toEqual(['select_key_file', 'select_key_file']));
  });

  describe('recovery run', () => {
    const SAVE_DENIED = '保存文件失败: Permission denied (os error 13)';
    const cases: Array<{
      name: string;
      recover?: Handler;
      exportFile?: Handler;
      message: string | null;
      saved?: boolean;
    }> = [
      {
        name: 'success saves and shows the success page',
        recover: () => ok(),
        exportFile: () => null,
        message: null,
        saved: true,
      },
      {
        name: 'core failure shows its message, never log_msg',
        recover: () => ({
          ok: false,
          data: '',
          msg: '助记词无效',
          log_msg: 'mnemonic: checksum mismatch',
        }),
        message: '助记词无效',
      },
      {
        name: 'core failure without a message',
        recover: () => ({ ok: false, data: '', msg: '', log_msg: 'x' }),
        message: '恢复失败',
      },
      {
        name: 'recovery refused by the shell',
        recover: () => Promise.reject(new Error('所有分片都不能为空')),
        message: '恢复失败: 所有分片都不能为空',
      },
      {
        name: 'no bridge injected',
        message: '恢复失败: 本地命令接口不可用: window.__kestrune 未注入',
      },
      {
        name: 'save failure',
        recover: () => ok(),
        exportFile: () => Promise.reject(new Error(SAVE_DENIED)),
        message: `保存文件失败: ${SAVE_DENIED}`,
      },
      {
        name: 'recovery CANCELLED is silent',
        recover: () => Promise.reject(new Error('CANCELLED')),
        message: null,
      },
      {
        name: 'save dialog CANCELLED is silent',
        recover: () => ok(),
        exportFile: () => Promise.reject(new Error('CANCELLED')),
        message: null,
      },
    ];

    it.each(cases)('$name', async ({ recover, exportFile, message, saved = false }) => {
      const handlers: Record<string, Handler> = {};
      if (recover) handlers.recover_private_key = recover;
      if (exportFile) handlers.export_private_key = exportFile;
      const bridge = recover ? installBridge(handlers) : null;
      const { location } = renderWizard('/shard4', READY);

      // A message left by an earlier failure is replaced (or cleared) by the run.
      await drop([csv('old.txt')]);
      await runOnce();

      expect(errorLine()).toBe(saved ? null : message);
      expect(location()).toBe(saved ? '/success' : '/shard4');
      if (!saved) {
        expect(screen.queryByText('正在恢复私钥...')).toBeNull();
        expect(finish()).toBeEnabled();
      }
      if (bridge) {
        expect(bridge.calls[0]).toEqual({
          name: 'recover_private_key',
          args: { ...SHARDS, keyFile: WALLET },
        });
        if (exportFile)
          expect(bridge.calls[1]).toEqual({
            name: 'export_private_key',
            args: { content: RECOVERED, summary: true },
          });
        // Then only the success page's question whether it runs in the live image, asked
        // once that page's effects have run.
        await waitFor(() =>
          expect(bridge.names().slice(exportFile ? 2 : 1)).toEqual(saved ? ['session_info'] : []),
        );
      }
    });

    it('runs again from the start after a cancelled save', async () => {
      let saves = 0;
      const bridge = installBridge({
        recover_private_key: () => ok(),
        export_private_key: () => (++saves === 1 ? Promise.reject(new Error('CANCELLED')) : null),
      });
      const { location } = renderWizard('/shard4', READY);
      await runOnce();
      expect(location()).toBe('/shard4');
      fireEvent.click(finish());
      await waitFor(() => expect(location()).toBe('/success'));
      // The success page's question is asked once its effects have run.
      await waitFor(() =>
        expect(bridge.names()).toEqual([
          'recover_private_key',
          'export_private_key',
          'recover_private_key',
          'export_private_key',
          'session_info',
        ]),
      );
    });

    it('shows the overlay while running, and going online does not stop the run', async () => {
      const pending = deferred<RecoverResult>();
      const bridge = installBridge({
        recover_private_key: () => pending.promise,
        export_private_key: () => null,
      });
      const { location } = renderWizard('/shard4', READY);
      fireEvent.click(finish());

      // The overlay covers the input section, with its spinner first.
      const overlay = (await screen.findByText('正在恢复私钥...')).parentElement!;
      expect(overlay).toHaveClass('loading-overlay');
      expect(overlay.parentElement).toHaveClass('input-section');
      expect(overlay.firstElementChild).toHaveClass('spinner');
      expect(overlay).toHaveTextContent('正在恢复私钥...请稍候，这可能需要几秒钟');
      expect(finish()).toHaveTextContent('处理中...');
      expect(finish()).toBeDisabled();
      expect(startOver()).toBeDisabled();

      goOnline(true);
      await act(async () => pending.resolve(ok()));
      await waitFor(() => expect(location()).toBe('/success'));
      await waitFor(() =>
        expect(bridge.names()).toEqual([
          'recover_private_key',
          'export_private_key',
          'session_info',
        ]),
      );
    });

    it.each([
      ['white space only: asks for the file', ' \r\n\t\u3000', true, '请先选择私钥文件'],
      ['empty: finish stays disabled', '', false, null],
    ])('a wallet file text of %s', async (_what, keyFile, enabled, message) => {
      const bridge = installBridge({});
      renderWizard('/shard4', { ...SHARDS, keyFile, keyFilePath: 'blank.csv' });
      expect(finish()).toHaveProperty('disabled', !enabled);
      fireEvent.click(finish());
      expect(errorLine()).toBe(message);
      expect(bridge.calls).toEqual([]);
    });
  });

  describe('open dialog failures', () => {
    it.each([
      ['CANCELLED', null],
      [
        '读取文件失败: stream did not contain valid UTF-8',
        '读取文件失败: 读取文件失败: stream did not contain valid UTF-8',
      ],
    ])('%s', async (text, message) => {
      installBridge({ select_key_file: () => Promise.reject(new Error(text)) });
      renderWizard('/shard4', READY);
      fireEvent.click(screen.getByRole('button', { name: '更换文件' }));
      await act(async () => {});
      expect(errorLine()).toBe(message);
      expect(titledTexts()).toEqual(['wallet.csv', '/home/user/wallets/wallet.csv']);
    });
  });

  describe('dropping a file', () => {
    /** Drops, then runs a recovery to see exactly which text the page stored. */
    async function dropAndRecover(files: File[], seed: Seed = SHARDS) {
      const bridge = installBridge({
        recover_private_key: () => ({ ok: false, data: '', msg: 'stop', log_msg: '' }),
      });
      renderWizard('/shard4', seed);
      await drop(files);
      const [name = null, path = null] = titledTexts();
      const shown = { message: errorLine(), name, path };
      if (!finish().hasAttribute('disabled')) await runOnce();
      const keyFile =
        bridge.calls.find((c) => c.name === 'recover_private_key')?.args.keyFile ?? null;
      return { ...shown, keyFile };
    }

    it.each([
      [
        'the first of two files',
        [csv('first.csv', ['one']), csv('second.csv', ['two'])],
        'first.csv',
        'one',
      ],
      ['an upper-case extension', [csv('WALLET.CSV', ['x,y'])], 'WALLET.CSV', 'x,y'],
      [
        'a UTF-8 file with a byte order mark, dropped',
        [csv('bom.csv', [new Uint8Array([0xef, 0xbb, 0xbf]), 'a,b'])],
        'bom.csv',
        'a,b',
      ],
      [
        'undecodable bytes as U+FFFD',
        [csv('latin.csv', [new Uint8Array([0x61, 0xff, 0x62])])],
        'latin.csv',
        'a\ufffdb',
      ],
    ])('takes %s', async (_what, files, name, text) => {
      const result = await dropAndRecover(files);
      expect(result).toEqual({ message: null, name, path: name, keyFile: text });
    });

    it('refuses a non-CSV name and keeps the earlier choice', async () => {
      const result = await dropAndRecover([csv('wallet.csv.txt'), csv('other.csv')], READY);
      expect(result).toEqual({
        message: '只支持 CSV 格式文件',
        name: 'wallet.csv',
        path: '/home/user/wallets/wallet.csv',
        keyFile: WALLET,
      });
    });

    it('reports an unreadable file', async () => {
      const failing = vi.spyOn(FileReader.prototype, 'readAsText').mockImplementation(function (
        this: FileReader,
      ) {
        setTimeout(() => this.onerror?.(new ProgressEvent('error') as ProgressEvent<FileReader>));
      });
      renderWizard('/shard4', SHARDS);
      await drop([csv('gone.csv')]);
      failing.mockRestore();
      expect(errorLine()).toBe('读取文件失败: Error: 读取文件失败');
      expect(titledTexts()).toEqual([]);
      expect(screen.getByText(PLACEHOLDER)).toBeInTheDocument();
    });

    it('ignores a drop without files', async () => {
      renderWizard('/shard4', READY);
      await drop([]);
      expect(errorLine()).toBeNull();
      expect(titledTexts()).toEqual(['wallet.csv', '/home/user/wallets/wallet.csv']);
    });

    it('shows the hover state while a drag is over the area', () => {
      renderWizard('/shard4', SHARDS);
      const leave = (to: Element | null) => {
        const event = createEvent.dragLeave(inFileArea());
        Object.defineProperty(event, 'relatedTarget', { value: to });
        fireEvent(inFileArea(), event);
      };

      const over = createEvent.dragOver(inFileArea());
      fireEvent(inFileArea(), over);
      expect(over.defaultPrevented).toBe(true);
      expect(placeholder()).toHaveClass('dragging');
      expect(placeholder()).toHaveTextContent('松开鼠标上传');

      leave(screen.getByText('📂'));
      expect(placeholder()).toHaveClass('dragging');
      leave(document.body);
      expect(placeholder()).not.toHaveClass('dragging');
      expect(placeholder()).toHaveTextContent('点击选择或拖拽文件');

      fireEvent.dragOver(inFileArea());
      fireEvent.drop(inFileArea(), { dataTransfer: { files: [] } });
      expect(placeholder()).not.toHaveClass('dragging');
    });
  });

  it('while online blocks choosing, dropping and finishing, and shows the warning', async () => {
    const bridge = installBridge({ select_key_file: () => ({ path: '/x.csv', content: 'x' }) });
    renderWizard('/shard4', SHARDS);
    goOnline(true);
    expect(networkWarning()).toHaveTextContent(
      '⚠️ 网络连接警告检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。',
    );
    // The area, the placeholder's parent, is dimmed and takes no pointer input.
    expect(placeholder().parentElement).toHaveClass('blocked');
    fireEvent.click(screen.getByText(PLACEHOLDER));
    await drop([csv('wallet.csv')]);
    expect(titledTexts()).toEqual([]);
    expect(bridge.calls).toEqual([]);

    goOnline(false);
    await drop([csv('wallet.csv')]);
    goOnline(true);
    expect(finish()).toBeDisabled();
    goOnline(false);
    expect(finish()).toBeEnabled();
  });

  it('"重新开始" empties everything and returns to the welcome page', async () => {
    installBridge({ version: () => 'v0.1.3.1' });
    const { location } = renderWizard('/shard4', READY);
    fireEvent.click(startOver());
    await waitFor(() => expect(location()).toBe('/'));
    fireEvent.click(screen.getByRole('button', { name: '开始恢复' }));
    await waitFor(() => expect(location()).toBe('/shard1'));
    expect(screen.getByRole('textbox')).toHaveValue('');
  });
});

describe('success page', () => {
  it('shows the result and tips, and "返回首页" empties everything', async () => {
    const bridge = installBridge({ version: () => 'v0.1.3.1' });
    const { location } = renderWizard('/success', READY);
    const icon = screen.getByText('✓');
    expect(icon).toHaveClass('success-icon');
    expect(icon.parentElement).toHaveClass('icon-wrapper success-icon-wrapper');
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('恢复成功');
    expect(screen.getByText('私钥已成功恢复并导出到文件')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 3 })).toHaveTextContent('🔒 安全提示');
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      '请立即将导出的文件转移到安全的存储位置',
      '建议删除本应用中的所有临时数据',
      '切勿将私钥文件分享给任何人',
      '定期备份私钥文件到多个安全位置',
    ]);
    expect(networkWarning()).toBeNull();
    expect(titledTexts()).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: '返回首页' }));
    await waitFor(() => expect(location()).toBe('/'));
    await screen.findByText('sdk: v0.1.3.1');
    fireEvent.click(screen.getByRole('button', { name: '开始恢复' }));
    await waitFor(() => expect(location()).toBe('/shard1'));
    expect(screen.getByRole('textbox')).toHaveValue('');
    expect(bridge.names()).toEqual(['session_info', 'version']);
  });
});
