// The whole recovery as a user makes it: the three mnemonics of a known
// wallet, its wallet data file through the open dialog, the recovered keys
// saved through the save dialog, the success page, and the saved file equal
// to the expected one. Run by in_namespace.sh (phase "recovery"), possibly
// under strace; see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';

const FIXTURE = app.env('KESTRUNE_FIXTURE');  // folder with shares.txt, wallet.csv, expected-recovered.csv
const SAVE_TO = app.env('KESTRUNE_SAVE_TO');  // where the recovered keys are saved
let session;

before(async () => {
  session = await app.startApp(app.env('KESTRUNE_APP'), 4444);
});
after(() => session?.quit());

test('the three mnemonics and the wallet data file give the expected recovered keys', async () => {
  const { driver } = session;
  const mnemonics = readFileSync(join(FIXTURE, 'shares.txt'), 'utf8').split('\n').slice(0, 3);
  await app.enterMnemonics(driver, mnemonics, 'recovery');
  app.screenshot('recovery-shard4-empty');

  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog('选择钱包数据文件', join(FIXTURE, 'wallet.csv'), 'recovery-open-dialog');
  const name = await app.waitFor('the chosen file', () => app.textOf(driver, '.file-name'));
  assert.equal(name, 'wallet.csv');
  assert.equal(await app.errorLine(driver), '');
  app.screenshot('recovery-shard4-chosen');

  await (await app.button(driver, '完成恢复')).click();
  await app.chooseInDialog('保存文件', SAVE_TO, 'recovery-save-dialog');
  await app.waitForRoute(driver, '/success', 30000);
  assert.equal(await driver.findElement(By.css('.success-title')).getText(), '恢复成功');
  app.screenshot('recovery-success');

  // Compared byte for byte; only the verdict and the sizes are printed.
  const expected = readFileSync(join(FIXTURE, 'expected-recovered.csv'));
  assert.ok(existsSync(SAVE_TO), 'the recovered-key file was saved');
  const saved = readFileSync(SAVE_TO);
  const same = saved.equals(expected);
  console.log(`recovered file: ${same ? 'match' : 'differs'} (saved ${saved.length} bytes, expected ${expected.length} bytes)`);
  assert.ok(same, 'the saved file equals the expected recovered-key file');

  await (await app.button(driver, '返回首页')).click();
  await app.waitForRoute(driver, '/');
});
