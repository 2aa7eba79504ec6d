import { act, createEvent, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { installBridge } from '../test/fakeBridge';
import { goOnline } from '../test/network';
import { titledTexts } from '../test/queries';
import { renderWizard, sampleWords } from '../test/renderWizard';

const SHARDS = {
  shard1: sampleWords(0).join(' '),
  shard2: sampleWords(5).join(' '),
  shard3: sampleWords(9).join(' '),
};
const CHOSEN = {
  path: '/media/usb/wallet.csv',
  content: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
};

/** The file area while no file is chosen, found as a person using a screen reader finds it. */
const fileArea = () => screen.getByRole('button', { name: '点击选择或拖拽文件' });

describe('step 4 file area by keyboard', () => {
  it('is the first stop of Tab, a button named by its text and described by its hint', async () => {
    renderWizard('/shard4', SHARDS);
    await userEvent.tab();
    expect(fileArea()).toHaveFocus();
    expect(fileArea()).toHaveAccessibleDescription('支持 CSV 格式');
    expect(fileArea()).not.toHaveAttribute('aria-disabled');
  });

  it.each([
    { key: 'Enter', typed: '{Enter}' },
    { key: 'Space', typed: ' ' },
  ])('$key opens the open dialog and takes the chosen file', async ({ typed }) => {
    const bridge = installBridge({ select_key_file: () => CHOSEN });
    renderWizard('/shard4', SHARDS);
    await userEvent.tab();
    await userEvent.keyboard(typed);
    await waitFor(() => expect(titledTexts()).toEqual(['wallet.csv', '/media/usb/wallet.csv']));
    expect(bridge.names()).toEqual(['select_key_file']);
  });

  it.each([
    { key: 'Enter', opens: true },
    { key: ' ', opens: true },
    { key: 'a', opens: false },
    { key: 'Tab', opens: false },
  ])(
    'key "$key": default prevented and dialog asked only for Enter and Space',
    ({ key, opens }) => {
      const bridge = installBridge({ select_key_file: () => CHOSEN });
      renderWizard('/shard4', SHARDS);
      const press = createEvent.keyDown(fileArea(), { key });
      fireEvent(fileArea(), press);
      // Space would scroll the page otherwise.
      expect(press.defaultPrevented).toBe(opens);
      expect(bridge.names()).toEqual(opens ? ['select_key_file'] : []);
    },
  );

  it('a held key asks for one dialog, not one per repeat', () => {
    const bridge = installBridge({ select_key_file: () => CHOSEN });
    renderWizard('/shard4', SHARDS);
    fireEvent.keyDown(fileArea(), { key: 'Enter' });
    fireEvent.keyDown(fileArea(), { key: 'Enter', repeat: true });
    fireEvent.keyDown(fileArea(), { key: 'Enter', repeat: true });
    expect(bridge.names()).toEqual(['select_key_file']);
  });

  it.each([
    { key: 'Enter', typed: '{Enter}' },
    { key: 'Space', typed: ' ' },
  ])('while online: out of the tab order, and $key opens nothing', async ({ typed }) => {
    const bridge = installBridge({ select_key_file: () => CHOSEN });
    renderWizard('/shard4', SHARDS);
    goOnline(true);
    expect(fileArea()).toHaveAttribute('aria-disabled', 'true');
    await userEvent.tab();
    expect(fileArea()).not.toHaveFocus();

    // Focus that was there before the machine went online stays; the key still opens nothing.
    act(() => fileArea().focus());
    await userEvent.keyboard(typed);
    await act(async () => {});
    expect(bridge.calls).toEqual([]);
    expect(titledTexts()).toEqual([]);

    goOnline(false);
    expect(fileArea()).not.toHaveAttribute('aria-disabled');
    await userEvent.keyboard(typed);
    await waitFor(() => expect(bridge.names()).toEqual(['select_key_file']));
  });
});
