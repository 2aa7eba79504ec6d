import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { App } from '../App';
import { installBridge } from '../test/fakeBridge';
import { goOnline, startOnline } from '../test/network';
import { networkWarning } from '../test/queries';
import { renderWizard } from '../test/renderWizard';

const START = '开始恢复';
const BLOCKED = '请先断开网络连接';
const WARNING = '检测到网络连接。此工具必须在离线环境下使用，请断开网络连接后再继续操作。';
const versionLine = () => screen.queryByText(/^sdk: /);

describe('welcome page', () => {
  it('shows the texts, the features and the version badge', async () => {
    const bridge = installBridge({ version: () => 'v0.1.3.1' });
    renderWizard('/');
    const version = await screen.findByText('sdk: v0.1.3.1');
    expect(version).toHaveClass('version-label');
    expect(version.parentElement).toHaveClass('version-badge');
    expect(bridge.calls).toEqual([{ name: 'version', args: {} }]);

    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('🔐 Kestrune 私钥恢复工具');
    expect(screen.getByText('MPC 私钥分片恢复向导')).toHaveClass('subtitle');
    const about = screen.getByRole('heading', { level: 3, name: '工具说明' });
    expect(about.parentElement).toHaveClass('info-section');
    expect(about.nextElementSibling).toHaveTextContent(
      '本工具用于从 MPC（多方计算）私钥分片中恢复完整的私钥。',
    );
    // Each feature is its check mark and its text.
    expect(screen.getAllByText('✓').map((mark) => mark.parentElement!.textContent)).toEqual([
      '✓需要 3 份助记词 + 1 份钱包数据文件',
      '✓完全离线操作，保障安全',
      '✓自动导出恢复的私钥到文件',
      '✓向导式操作，简单易用',
    ]);
    expect(screen.getByRole('button', { name: START })).toHaveClass('btn-primary');
    expect(networkWarning()).toBeNull();
  });

  it.each([
    ['a failed call', () => Promise.reject(new Error('core unavailable')), 'core unavailable'],
    ['no bridge at all', null, expect.stringContaining('window.__kestrune')],
  ])('hides the badge and logs to the console after %s', async (_what, version, logged) => {
    if (version) installBridge({ version });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderWizard('/');
    await waitFor(() => expect(log).toHaveBeenCalledWith('获取版本失败:', logged));
    expect(versionLine()).toBeNull();
    expect(screen.getByRole('button', { name: START })).toBeEnabled();
    log.mockRestore();
  });

  it('shows no badge for an empty version text', async () => {
    const bridge = installBridge({ version: () => '' });
    renderWizard('/');
    await waitFor(() => expect(bridge.calls).toHaveLength(1));
    expect(versionLine()).toBeNull();
  });

  it('follows the online guard both ways without reloading', async () => {
    installBridge({ version: () => 'v0.1.3.1' });
    startOnline();
    renderWizard('/');
    expect(screen.getByRole('button', { name: BLOCKED })).toBeDisabled();
    const warning = networkWarning();
    expect(warning?.parentElement).toHaveClass('info-section');
    expect(warning).toHaveTextContent('⚠️ 网络连接警告');
    expect(warning).toHaveTextContent(WARNING);

    goOnline(false);
    expect(screen.getByRole('button', { name: START })).toBeEnabled();
    expect(networkWarning()).toBeNull();

    goOnline(true);
    expect(screen.getByRole('button', { name: BLOCKED })).toBeDisabled();
  });

  it('goes to step 1 keeping what was stored', async () => {
    installBridge({ version: () => 'v0.1.3.1' });
    const { location } = renderWizard('/', { shard1: 'kept text' });
    fireEvent.click(screen.getByRole('button', { name: START }));
    await waitFor(() => expect(location()).toBe('/shard1'));
    expect(screen.getByRole('textbox')).toHaveValue('kept text');
  });
});

describe('frame', () => {
  it('shows only the background on a path outside the route table', () => {
    renderWizard('/elsewhere');
    expect(screen.queryByRole('heading')).toBeNull();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('cancels drags and drops anywhere in the document', () => {
    installBridge({ version: () => 'v0.1.3.1' });
    render(<App />);
    for (const type of ['dragover', 'drop']) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      const outer = vi.fn();
      window.addEventListener(type, outer);
      act(() => {
        screen.getByRole('heading', { level: 1 }).dispatchEvent(event);
      });
      window.removeEventListener(type, outer);
      expect(event.defaultPrevented).toBe(true);
      expect(outer).not.toHaveBeenCalled();
    }
  });
});
