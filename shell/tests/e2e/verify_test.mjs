// Verifying a backup in the real window, and what the success page tells
// after a recovery: the verified page with the counts of public-1 and no file
// written in the fresh user folders, a wrong mnemonic answered as a failed
// recovery is, and the saved file's name and counts after a recovery. Run by
// in_namespace.sh (phase "offline"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';

const FIXTURES = app.env('KESTRUNE_FIXTURES'); // core/testdata/fixtures
const WORK = app.env('KESTRUNE_WORK');         // scratch folder for the saved file
const COUNTS = '记录数40钱包数35EVM14Tron8Bitcoin7Bitcoin 测试网3Solana8';
const FAILED = '恢复失败，请检测助记词或恢复文件是否正确';
const shares = (name) => readFileSync(join(FIXTURES, name, 'shares.txt'), 'utf8').split('\n').slice(0, 3);
let session;
let driver;

/** Every file under the user's folders (HOME and the XDG folders), sorted. */
function userFiles() {
  const roots = ['HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME', 'XDG_RUNTIME_DIR'];
  const files = [];
  for (const root of new Set(roots.map((r) => process.env[r]).filter(Boolean))) {
    for (const entry of readdirSync(root, { recursive: true, withFileTypes: true })) {
      if (!entry.isDirectory()) files.push(join(entry.parentPath ?? entry.path, entry.name));
    }
  }
  return files.sort();
}

/** From the start page: the three mnemonics, then public-1's wallet data file through the open dialog. */
async function upToStep4(mnemonics) {
  await app.enterMnemonics(driver, mnemonics, null);
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog('选择钱包数据文件', join(FIXTURES, 'public-1', 'wallet.csv'));
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) === 'wallet.csv');
}

describe('verify only, and the success page', () => {
  before(async () => {
    session = await app.startApp(app.env('KESTRUNE_APP'), 4448);
    driver = session.driver;
  });
  after(() => session?.quit());

  test('verifying public-1 shows its counts and writes no file', async () => {
    const before = userFiles();
    await upToStep4(shares('public-1'));
    await (await app.button(driver, '仅验证备份')).click();
    await app.waitForRoute(driver, '/verified', 30000);
    assert.equal(await app.textOf(driver, '.success-title'), '备份验证通过');
    assert.equal(await app.textOf(driver, '.key-counts'), COUNTS);
    assert.equal(await app.textOf(driver, '.no-key-saved'), '未保存任何私钥');
    await app.sleep(600); // let the icon grow to full size
    app.screenshot('verify-verified');
    const written = userFiles().filter((f) => !before.includes(f));
    console.log(`files written by the verification: ${written.length}`);
    assert.deepEqual(written, []);

    await (await app.button(driver, '返回首页')).click();
    await app.waitForRoute(driver, '/');
  });

  test('a wrong mnemonic gives the message of a failed recovery', async () => {
    const wrong = [shares('public-2')[0], ...shares('public-1').slice(1)];
    await upToStep4(wrong);
    const messages = {};
    for (const action of ['仅验证备份', '完成恢复']) {
      await (await app.button(driver, action)).click();
      await app.waitForIdle(driver);
      messages[action] = await app.waitFor(`the message after ${action}`, () => app.errorLine(driver));
      assert.equal(await driver.executeScript('return location.pathname'), '/shard4');
    }
    app.screenshot('verify-wrong-mnemonic');
    assert.deepEqual(messages, { 仅验证备份: FAILED, 完成恢复: FAILED });
    await (await app.button(driver, '重新开始')).click();
    await app.waitForRoute(driver, '/');
  });

  test('after a recovery the success page shows the saved file and its counts', async () => {
    const target = join(WORK, '恢复的私钥.csv');
    await upToStep4(shares('public-1'));
    await (await app.button(driver, '完成恢复')).click();
    await app.chooseInDialog('保存文件', target);
    await app.waitForRoute(driver, '/success', 30000);
    assert.equal(await app.textOf(driver, '.saved-file .file-name'), '恢复的私钥.csv');
    assert.equal(await app.textOf(driver, '.saved-file .file-path-small'), target);
    assert.equal(await app.textOf(driver, '.key-counts'), COUNTS);
    await app.sleep(600);
    app.screenshot('verify-success-details');
    const saved = readFileSync(target);
    assert.ok(saved.equals(readFileSync(join(FIXTURES, 'public-1', 'expected-recovered.csv'))));
  });
});
