// Step 4 as a user meets it: wrong wallet data files answered with the
// core's own message, dropped files (a .CSV accepted, a .txt refused), a
// closed save dialog that leaves the page silent, and a second run that
// saves. Run by in_namespace.sh (phase "steps"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';

const FIXTURES = app.env('KESTRUNE_FIXTURES'); // core/testdata/fixtures
const WORK = app.env('KESTRUNE_WORK');         // scratch folder for files
const DRAG_SOURCE = app.env('KESTRUNE_DRAG_SOURCE');
const OPEN_TITLE = '选择钱包数据文件';
const SAVE_TITLE = '保存文件';
let session;
let driver;

const shownName = () => app.textOf(driver, '.file-name');

// Drops `file` on the upload area until `done` holds.
const dropOnArea = (file, done) => app.dropOn(driver, DRAG_SOURCE, '.file-upload-area', file, done);

describe('step 4', () => {
  before(async () => {
    session = await app.startApp(app.env('KESTRUNE_APP'), 4445);
    driver = session.driver;
    const mnemonics = readFileSync(join(FIXTURES, 'public-1', 'shares.txt'), 'utf8').split('\n').slice(0, 3);
    await app.enterMnemonics(driver, mnemonics, null);
  });
  after(() => session?.quit());

  test('a wrong wallet data file shows the core\'s message', async () => {
    // The first record's derivation path, made unreadable.
    const wallet = readFileSync(join(FIXTURES, 'public-1', 'wallet.csv'), 'utf8');
    const firstPath = ',"testnet3/00313/01,2147483647,0x19"';
    assert.ok(wallet.includes(firstPath), 'the first record\'s path is as expected');
    const badPath = join(WORK, 'bad-path.csv');
    writeFileSync(badPath, wallet.replace(firstPath, ',testnet3/x'));
    const cases = [
      { file: join(FIXTURES, 'public-2', 'wallet.csv'), msg: '恢复失败，请检测助记词或恢复文件是否正确' },
      { file: badPath, msg: '派生路径错误，请检测恢复文件是否正确' },
    ];
    for (const { file, msg } of cases) {
      const opener = await driver.findElements(By.css('.upload-placeholder'));
      await (opener.length ? opener[0] : await app.button(driver, '更换文件')).click();
      await app.chooseInDialog(OPEN_TITLE, file);
      const name = file.slice(file.lastIndexOf('/') + 1);
      await app.waitFor(`the chosen ${name}`, async () => (await shownName()) === name);
      await (await app.button(driver, '完成恢复')).click();
      await app.waitForIdle(driver);
      assert.equal(await app.waitFor(`the message for ${name}`, () => app.errorLine(driver)), msg, name);
      assert.equal(await driver.executeScript('return location.pathname'), '/shard4');
      app.screenshot(`steps-shard4-error-${name.replace(/\.csv$/, '')}`);
    }
  });

  test('a dropped .txt file is refused and a dropped .CSV file is taken', async () => {
    const text = join(WORK, 'wallet.txt');
    writeFileSync(text, readFileSync(join(FIXTURES, 'public-1', 'wallet.csv')));
    await dropOnArea(text, async () => (await app.errorLine(driver)) === '只支持 CSV 格式文件');
    assert.equal(await app.errorLine(driver), '只支持 CSV 格式文件');
    assert.equal(await shownName(), 'bad-path.csv', 'the refused file does not replace the chosen one');
    app.screenshot('steps-shard4-refused-txt');

    const upper = join(WORK, 'WALLET.CSV');
    writeFileSync(upper, readFileSync(join(FIXTURES, 'public-1', 'wallet.csv')));
    await dropOnArea(upper, async () => (await shownName()) === 'WALLET.CSV');
    assert.equal(await shownName(), 'WALLET.CSV');
    assert.equal(await app.errorLine(driver), '');
    app.screenshot('steps-shard4-dropped-csv');
  });

  test('closing the save dialog leaves the page silent, and a second run saves', async () => {
    const target = join(WORK, 'recovered-second-run.csv');
    await (await app.button(driver, '完成恢复')).click();
    await app.cancelDialog(SAVE_TITLE);
    await app.waitForIdle(driver);
    await app.sleep(500);
    assert.equal(await driver.executeScript('return location.pathname'), '/shard4');
    assert.equal(await app.errorLine(driver), '', 'no error line after a closed save dialog');
    assert.equal(existsSync(target), false);
    assert.equal(await (await app.button(driver, '完成恢复')).isEnabled(), true);
    app.screenshot('steps-shard4-after-cancel');

    await (await app.button(driver, '完成恢复')).click();
    await app.chooseInDialog(SAVE_TITLE, target);
    await app.waitForRoute(driver, '/success', 30000);
    const saved = readFileSync(target);
    const expected = readFileSync(join(FIXTURES, 'public-1', 'expected-recovered.csv'));
    console.log(`second run: ${saved.equals(expected) ? 'match' : 'differs'} (saved ${saved.length} bytes, expected ${expected.length} bytes)`);
    assert.ok(saved.equals(expected), 'the second run saves the expected recovered-key file');
  });
});
