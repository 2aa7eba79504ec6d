import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { RecoverResult, SavedFile } from '../native/types';
import { installBridge } from '../test/fakeBridge';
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
