import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { RecoverResult, SavedFile } from '../native/types';
import { installBridge, type Handler } from '../test/fakeBridge';
import { errorLine, titledTexts } from '../test/queries';
import { renderWizard, sampleWords, type Seed } from '../test/renderWizard';

const READY: Seed = {
  shard1: sampleWords(0).join(' '),
  shard2: sampleWords(5).join(' '),
  shard3: sampleWords(9).join(' '),
  keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
  keyFilePath: '/media/usb/wallet.csv',
};
const recovered: RecoverResult = {
  ok: true,
  data: 'wallet,chain,address,sk\n',
  msg: '',
  log_msg: '',
};
const UNPROTECTED =
  '此存储介质无法保护文件权限，其他用户可能读取该文件；请移至受保护的存储位置，或用后删除。';
const NOT_FLUSHED =
  '文件已保存，但未能确认其已写入存储介质（Input/output error (os error 5)）；请先安全弹出存储介质再拔出。';
const saved = (warnings?: string[]): SavedFile => ({
  path: '/media/usb/keys.csv',
  fileName: 'keys.csv',
  summary: null,
  ...(warnings && { warnings }),
});
/** The warning lines the page shows, in order. */
const warningLines = () =>
  screen.queryAllByText(/^⚠️ /).map((line) => line.textContent?.replace(/^⚠️ /, ''));

describe('success page', () => {
  it.each([
    { name: 'a private, flushed file shows no warning', answer: saved(), lines: [] },
    {
      name: 'a FAT stick shows one warning line',
      answer: saved([UNPROTECTED]),
      lines: [UNPROTECTED],
    },
    {
      name: 'an unflushed folder and a FAT stick show both lines',
      answer: saved([UNPROTECTED, NOT_FLUSHED]),
      lines: [UNPROTECTED, NOT_FLUSHED],
    },
  ])('$name', async ({ answer, lines }) => {
    installBridge({ recover_private_key: () => recovered, export_private_key: () => answer });
    const { location } = renderWizard('/shard4', READY);
    fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
    await waitFor(() => expect(location()).toBe('/success'));
    expect(screen.getByText('恢复成功')).toBeInTheDocument();
    expect(titledTexts()).toEqual(['keys.csv', '/media/usb/keys.csv']);
    expect(warningLines()).toEqual(lines);
    for (const line of warningLines())
      expect(screen.getByText(`⚠️ ${line}`)).toHaveClass('save-warning');
    expect(errorLine()).toBeNull();
    expect(screen.getByText('请立即将导出的文件转移到安全的存储位置')).toBeInTheDocument();
  });
});

describe('success page in the live image', () => {
  const SAFE_TO_REMOVE = '文件已写入并同步到U盘，现在可以安全拔出U盘。';
  const LOST_AT_POWER_OFF = '此文件只保存在内存中，关机后会丢失；请返回首页重新恢复，并保存到U盘。';
  /** The shell's answer; `inMemory` as the shell found the saved file (null: unknown). */
  const live =
    (liveImage: boolean, inMemory: boolean | null = false) =>
    () => ({ liveImage, ...(inMemory !== null && { inMemory }) });
  /** The save's warning lines and the live image's line, in page order. */
  const savedLines = () =>
    screen
      .queryAllByText(/^(⚠️ |文件已写入并同步到U盘)/)
      .map((line) => line.textContent?.replace(/^⚠️ /, ''));

  it.each<{ name: string; sessionInfo?: Handler; answer: SavedFile; lines: string[] }>([
    {
      name: 'live: the line after the saved file',
      sessionInfo: live(true),
      answer: saved(),
      lines: [SAFE_TO_REMOVE],
    },
    {
      name: 'live on a FAT stick: the line after the warning',
      sessionInfo: live(true),
      answer: saved([UNPROTECTED]),
      lines: [UNPROTECTED, SAFE_TO_REMOVE],
    },
    {
      name: 'live, but the folder was not flushed: no line, the warning asks to eject first',
      sessionInfo: live(true),
      answer: saved([UNPROTECTED, NOT_FLUSHED]),
      lines: [UNPROTECTED, NOT_FLUSHED],
    },
    {
      name: 'live, saved in the memory of the live system: the warning that it is lost',
      sessionInfo: live(true, true),
      answer: saved(),
      lines: [LOST_AT_POWER_OFF],
    },
    {
      name: 'live, the shell could not tell where the file is: no line',
      sessionInfo: live(true, null),
      answer: saved(),
      lines: [],
    },
    { name: 'not live: no line', sessionInfo: live(false), answer: saved(), lines: [] },
    {
      name: 'not live, in memory: no line',
      sessionInfo: live(false, true),
      answer: saved(),
      lines: [],
    },
    {
      name: 'a shell without the command: no line',
      sessionInfo: () => Promise.reject(new Error('command `session_info` not found')),
      answer: saved(),
      lines: [],
    },
  ])('$name', async ({ sessionInfo, answer, lines }) => {
    const handlers: Record<string, Handler> = {
      recover_private_key: () => recovered,
      export_private_key: () => answer,
    };
    if (sessionInfo) handlers.session_info = sessionInfo;
    const bridge = installBridge(handlers);
    const { location } = renderWizard('/shard4', READY);
    fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
    await waitFor(() => expect(location()).toBe('/success'));
    await act(async () => {});
    expect(savedLines()).toEqual(lines);
    if (lines.includes(SAFE_TO_REMOVE)) {
      const line = screen.getByText(SAFE_TO_REMOVE);
      expect(line).toHaveClass('safe-to-remove');
      // Below the file and its warnings, above the security tips.
      const tips = screen.getByRole('heading', { level: 3 });
      expect(line.compareDocumentPosition(tips) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    }
    expect(bridge.names()).toEqual(['recover_private_key', 'export_private_key', 'session_info']);
    // Asked about the file just saved.
    expect(bridge.calls[2].args).toEqual({ path: '/media/usb/keys.csv' });
  });

  it('the verify-only page saves nothing and shows no line, live or not', async () => {
    const bridge = installBridge({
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
      session_info: live(true),
    });
    const { location } = renderWizard('/shard4', READY);
    fireEvent.click(screen.getByRole('button', { name: '仅验证备份' }));
    await waitFor(() => expect(location()).toBe('/verified'));
    await act(async () => {});
    expect(screen.queryByText(SAFE_TO_REMOVE)).toBeNull();
    expect(bridge.names()).toEqual(['verify_backup']);
  });
});
