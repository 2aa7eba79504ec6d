import { fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { installBridge } from '../test/fakeBridge';
import { renderWizard, sampleWords } from '../test/renderWizard';

// Counts the loads of the strength estimator (its module is imported only by this call).
const estimator = vi.hoisted(() => ({ loads: 0 }));
vi.mock('../keyfile/passphrase', async (importOriginal) => {
  const real = await importOriginal<typeof import('../keyfile/passphrase')>();
  return {
    ...real,
    loadStrengthHint: () => {
      estimator.loads += 1;
      return real.loadStrengthHint();
    },
  };
});

const TWELVE = '口令一二三四五六七八九十';
const saved = {
  path: '/media/usb/recovered_data.csv.age',
  fileName: 'recovered_data.csv.age',
  summary: { records: 2, wallets: 2, evm: 1, tron: 0, bitcoin: 0, bitcoinTestnet: 0, solana: 1 },
};

function renderStep4() {
  return renderWizard('/shard4', {
    shard1: sampleWords(0).join(' '),
    shard2: sampleWords(5).join(' '),
    shard3: sampleWords(9).join(' '),
    keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
    keyFilePath: 'wallet.csv',
  });
}

function typePassphrase(first: string, again: string) {
  fireEvent.change(screen.getByLabelText('加密口令'), { target: { value: first } });
  fireEvent.change(screen.getByLabelText('再次输入加密口令'), { target: { value: again } });
}

beforeEach(() => {
  estimator.loads = 0;
});

it('unchecked by default: no passphrase field, no estimator loaded, the plain run', async () => {
  const bridge = installBridge({
    recover_private_key: () => ({ ok: true, data: 'k', msg: '', log_msg: '' }),
    export_private_key: () => saved,
  });
  renderStep4();
  expect(screen.getByRole('checkbox', { name: '加密保存私钥文件' })).not.toBeChecked();
  expect(screen.queryByPlaceholderText('输入加密口令')).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
  await waitFor(() => expect(screen.getByText('恢复成功')).toBeInTheDocument());
  await waitFor(() =>
    expect(bridge.names()).toEqual(['recover_private_key', 'export_private_key', 'session_info']),
  );
  expect(screen.queryByText('文件已用 age 格式加密')).toBeNull();
  expect(estimator.loads).toBe(0);
});

it.each([
  {
    name: '11 characters',
    first: TWELVE.slice(0, 11),
    again: TWELVE.slice(0, 11),
    message: '加密口令至少需要 12 个字符',
  },
  { name: 'a mismatch', first: TWELVE, again: `${TWELVE}!`, message: '两次输入的加密口令不一致' },
])('$name: refused on the page, in the error colour, no command sent', async (c) => {
  const bridge = installBridge({});
  renderStep4();
  fireEvent.click(screen.getByRole('checkbox', { name: '加密保存私钥文件' }));
  expect(screen.getByPlaceholderText('输入加密口令')).toHaveAttribute('type', 'password');
  expect(screen.getByPlaceholderText('再次输入加密口令')).toHaveAttribute('type', 'password');
  typePassphrase(c.first, c.again);
  fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
  expect(screen.getByRole('alert')).toHaveTextContent(c.message);
  expect(screen.getByRole('alert')).toHaveClass('error-message');
  expect(screen.getByText(c.message, { selector: '.field-error' })).toBeInTheDocument();
  expect(bridge.names()).toEqual([]);
});

it('checked: one command with the passphrase, the age lines, everything forgotten', async () => {
  const bridge = installBridge({ save_encrypted_private_key: () => saved });
  const view = renderStep4();
  fireEvent.click(screen.getByRole('checkbox', { name: '加密保存私钥文件' }));
  typePassphrase(TWELVE, TWELVE);
  expect(await screen.findByText(/^口令强度: /)).toBeInTheDocument();
  expect(estimator.loads).toBe(1);
  fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
  await waitFor(() => expect(screen.getByText('文件已用 age 格式加密')).toBeInTheDocument());
  await waitFor(() =>
    expect(bridge.names()).toEqual(['save_encrypted_private_key', 'session_info']),
  );
  expect(bridge.calls[0].args).toMatchObject({
    passphrase: TWELVE,
    keyFile: 'Wallet,EcdPk,EddPk,Chain,Address,Path\n',
  });
  expect(
    screen.getByText('age -d -o recovered_data.csv recovered_data.csv.age'),
  ).toBeInTheDocument();
  expect(screen.getByText('recovered_data.csv.age')).toBeInTheDocument();
  expect(view.entered()).toBe('empty');
});

it.each([
  {
    name: 'a failed recovery',
    error: '钱包数据文件中没有可恢复的记录',
    shown: '钱包数据文件中没有可恢复的记录',
  },
  { name: 'a closed dialog', error: 'CANCELLED', shown: '' },
])('$name: stays on step 4 with the passphrase kept', async (c) => {
  installBridge({
    save_encrypted_private_key: () => {
      throw new Error(c.error);
    },
  });
  const view = renderStep4();
  fireEvent.click(screen.getByRole('checkbox', { name: '加密保存私钥文件' }));
  typePassphrase(TWELVE, TWELVE);
  fireEvent.click(screen.getByRole('button', { name: '完成恢复' }));
  await waitFor(() => expect(screen.getByRole('button', { name: '完成恢复' })).toBeEnabled());
  if (c.shown === '') expect(screen.queryByRole('alert')).toBeNull();
  else expect(screen.getByRole('alert')).toHaveTextContent(c.shown);
  expect(view.location()).toBe('/shard4');
  expect(screen.getByLabelText('加密口令')).toHaveValue(TWELVE);
});
