// The window on a machine whose way out is no plain default route
// (KESTRUNE_ROUTES names it). KESTRUNE_REFUSED_BY says who refuses:
//   shell: a pair of /1 routes, which the web view's network monitor does not
//          count, so the pages let the user on, and the shell's own offline
//          rule refuses the verification, the recovery and the encrypted save
//          on step 4 with the page's text for an action tried while online;
//          no dialog opens and no file is written;
//   page:  a default route in another table with a rule, which the monitor
//          counts: the start page refuses to begin, as online_test.mjs shows.
// Run by in_namespace.sh (phase "routes"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';

const FIXTURES = app.env('KESTRUNE_FIXTURES'); // core/testdata/fixtures
const ROUTES = app.env('KESTRUNE_ROUTES');     // what the namespace routes through, for the names
const REFUSED_BY = app.env('KESTRUNE_REFUSED_BY'); // shell or page
const REFUSED = '此工具必须在离线环境下使用，请断开网络连接';
const shares = readFileSync(join(FIXTURES, 'public-1', 'shares.txt'), 'utf8').split('\n').slice(0, 3);
let session;

/** Every file under HOME, sorted. */
function homeFiles() {
  return readdirSync(process.env.HOME, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name))
    .sort();
}

before(async () => {
  session = await app.startApp(app.env('KESTRUNE_APP'), 4457);
});
after(() => session?.quit());

test(`with ${ROUTES}, the start page refuses to begin`, { skip: REFUSED_BY !== 'page' }, async () => {
  const { driver } = session;
  await app.waitForRoute(driver, '/');
  assert.equal(await driver.executeScript('return navigator.onLine'), true, 'the web view sees the network');
  const start = await app.waitFor('the blocked start button', async () => {
    const buttons = await driver.findElements({ css: '.btn-primary' });
    return buttons.length === 1 && (await buttons[0].getText()) === '请先断开网络连接' ? buttons[0] : null;
  });
  assert.equal(await start.isEnabled(), false);
});

test(`with ${ROUTES}, every run on step 4 is refused`, { skip: REFUSED_BY !== 'shell' }, async () => {
  const { driver } = session;
  const before = homeFiles();
  await app.enterMnemonics(driver, shares, null);
  assert.equal(await driver.executeScript('return navigator.onLine'), false, 'the web view sees no connection');
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog('选择钱包数据文件', join(FIXTURES, 'public-1', 'wallet.csv'));
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) === 'wallet.csv');

  const messages = {};
  for (const action of ['仅验证备份', '完成恢复']) {
    await (await app.button(driver, action)).click();
    await app.waitForIdle(driver);
    messages[action] = await app.waitFor(`the message after ${action}`, () => app.errorLine(driver));
    assert.equal(await driver.executeScript('return location.pathname'), '/shard4');
  }
  // The encrypted save, with its passphrase typed twice.
  await driver.findElement(By.xpath("//label[normalize-space(.)='加密保存私钥文件']/input")).click();
  for (const placeholder of ['输入加密口令', '再次输入加密口令']) {
    await driver.findElement(By.css(`input[placeholder="${placeholder}"]`)).sendKeys('routes test passphrase');
  }
  await (await app.button(driver, '完成恢复')).click();
  await app.waitForIdle(driver);
  messages.encrypted = await app.waitFor('the message after the encrypted save', () => app.errorLine(driver));
  assert.equal(await driver.executeScript('return location.pathname'), '/shard4');
  app.screenshot(`routes-refused-${ROUTES.replace(/[^a-z0-9]+/gi, '-')}`);
  assert.deepEqual(messages, { 仅验证备份: REFUSED, 完成恢复: REFUSED, encrypted: REFUSED });
  assert.deepEqual(homeFiles().filter((f) => !before.includes(f)), []);
});
