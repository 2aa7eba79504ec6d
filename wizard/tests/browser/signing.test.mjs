// The signing pages and the drill in headless Chromium, with a fake of the shell's bridge.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { entropyToMnemonic } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english';
import { launchChromium, openWizard, serveDist, shoot } from './harness.mjs';

const T = { timeout: 90_000 };
const words = (start) =>
  entropyToMnemonic(
    Uint8Array.from({ length: 32 }, (_, i) => (start * 101 + i * 37 + 1) & 0xff),
    wordlist,
  );
const KIT = {
  mnemonics: [words(30), words(31), words(32)],
  folder: '/usr/share/kestrune-recovery/practice',
  walletFile: '/usr/share/kestrune-recovery/practice/practice-wallet.csv',
  batchFile: '/usr/share/kestrune-recovery/practice/practice-unsigned.jsonl',
  expectedKeyFile: '/usr/share/kestrune-recovery/practice/practice-expected-keys.csv',
};
const LONG = '0x2222222222222222222222222222222222222222';
const REVIEW = {
  lines: [
    {
      line: 1,
      chain: 'BSC',
      family: 'evm',
      network: 'BNB Smart Chain（chain id 56）',
      sender: '0x1111111111111111111111111111111111111111',
      recipients: [
        { address: LONG, amount: '1.5', raw: '1500000000000000000', asset: 'BNB', change: false },
      ],
      fee: '手续费上限: 0.000105 BNB',
      detail: ['nonce: 7'],
      warnings: [`调用合约: ${LONG}`],
    },
    {
      line: 2,
      chain: 'BTC',
      family: 'bitcoin',
      network: 'Bitcoin 主网',
      sender: 'bc1qinputone, bc1qinputtwo',
      recipients: [
        { address: 'bc1qrecipient', amount: '0.001', raw: '100000', asset: 'BTC', change: false },
        { address: 'bc1qchange', amount: '0.0042', raw: '420000', asset: 'BTC', change: true },
      ],
      fee: '手续费: 0.00000282 BTC',
      detail: [],
      warnings: [],
    },
  ],
  totals: [
    { asset: 'BNB', recipient: LONG, amount: '1.5' },
    { asset: 'BTC', recipient: 'bc1qrecipient', amount: '0.001' },
  ],
  warnings: ['批次中有 1 笔合约调用，请逐行核对'],
};
const HANDLERS = {
  version: () => 'v0.1.3.1',
  session_info: () => ({ liveImage: false }),
  practice_kit: () => KIT,
  select_sign_batch: () => ({
    path: '/media/usb/unsigned.jsonl',
    fileName: 'unsigned.jsonl',
    content: '{}\n{}\n',
    lines: 2,
  }),
  select_recovered_key_file: () => ({
    path: '/media/usb/recovered_data.csv.age',
    fileName: 'recovered_data.csv.age',
    encrypted: true,
  }),
  review_sign_batch: () => REVIEW,
  sign_and_save_batch: () => ({
    path: '/media/usb/practice-signed_transactions.jsonl',
    fileName: 'practice-signed_transactions.jsonl',
    lines: 2,
    families: ['evm', 'bitcoin', 'tron', 'solana'],
  }),
};

let server;
let browser;
before(async () => {
  server = await serveDist();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

/** True when nothing on the page reaches past the viewport's width. */
const fitsWidth = (page) =>
  page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

describe('signing', () => {
  test('a drill signs from a saved key file: band, review, signed page', T, async () => {
    const { context, page, calls, problems } = await openWizard(browser, server.url, HANDLERS);
    await page.getByRole('button', { name: '演练模式' }).click();
    await page.waitForURL(/\/shard1$/);
    assert.equal(
      await page.locator('.practice-band span').textContent(),
      '演练模式：使用公开的练习助记词，不是真实钱包',
    );
    assert.equal(await page.locator('.practice-words code').textContent(), KIT.mnemonics[0]);
    assert.equal(await page.locator('#mnemonic').inputValue(), '');
    await shoot(page, '20-drill-step1');

    // A client-side move to the signing page keeps the drill.
    await page.evaluate(() => {
      window.history.pushState(null, '', '/sign');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.getByRole('button', { name: '选择待签名文件' }).click();
    await page.locator('.file-name', { hasText: 'unsigned.jsonl' }).waitFor();
    await page.getByRole('radio', { name: '使用已保存的私钥文件' }).check();
    await page.getByRole('button', { name: '选择私钥文件' }).click();
    await page.getByLabel('私钥文件口令').fill('drill passphrase');
    await page.getByLabel('允许的收款地址（可选）').fill(`${LONG}\nbc1qrecipient`);
    await page.getByRole('button', { name: '检查交易' }).click();
    await page.locator('.batch-review').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.className), 'batch-review');
    assert.equal(await page.locator('.practice-band').isVisible(), true);
    // Long addresses wrap or scroll inside the review, never widen the page.
    assert.equal(await fitsWidth(page), true);
    await shoot(page, '21-sign-review');

    await page.getByRole('button', { name: '签名并保存' }).click();
    await page.waitForURL(/\/signed$/);
    await page.getByText('文件中不含任何私钥').waitFor();
    // The signing page was scrolled down to its buttons; the signed page opens at its top,
    // with its title and the saved file's name in view.
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    assert.equal(await page.locator('.next-steps li').count(), 4);
    assert.equal(await fitsWidth(page), true);
    await shoot(page, '22-signed');

    const sign = calls.find((call) => call.name === 'sign_and_save_batch');
    assert.deepEqual(sign.args, {
      batch: '{}\n{}\n',
      to: `${LONG}\nbc1qrecipient`,
      keysPath: '/media/usb/recovered_data.csv.age',
      passphrase: 'drill passphrase',
      practice: true,
    });
    assert.deepEqual(problems, []);
    await context.close();
  });
});
