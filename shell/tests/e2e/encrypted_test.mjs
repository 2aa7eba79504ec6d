// The encrypted save in the real window: on step 4 the box "加密保存私钥文件"
// checked and a passphrase typed twice, then the save dialog. The file is an
// age file that the age command opens to the expected recovered keys, the
// success page says so (and, the window being started as in the live image,
// that the stick may be pulled), and the page's command calls (answers
// included) hold no key text and no recover_private_key. Run by in_namespace.sh (phase
// "offline"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';

const FIXTURES = app.env('KESTRUNE_FIXTURES'); // core/testdata/fixtures
const WORK = app.env('KESTRUNE_WORK');         // scratch folder on a tmpfs, for the saved file
const PASSPHRASE = 'correct horse battery staple';
let session;

before(async () => {
  session = await app.startApp(app.env('KESTRUNE_APP'), 4450);
});
after(() => session?.quit());

test('checked, a passphrase twice, saved: an age file of the expected keys, no key in the page', async () => {
  const { driver } = session;
  const fixture = join(FIXTURES, 'public-1');
  const mnemonics = readFileSync(join(fixture, 'shares.txt'), 'utf8').split('\n').slice(0, 3);
  await app.enterMnemonics(driver, mnemonics, null);
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog('选择钱包数据文件', join(fixture, 'wallet.csv'));
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) === 'wallet.csv');
  await driver.executeScript(app.COMMAND_TRACE);

  await driver.findElement(By.xpath("//label[normalize-space(.)='加密保存私钥文件']/input")).click();
  await driver.findElement(By.css('input[placeholder="输入加密口令"]')).sendKeys(PASSPHRASE);
  await driver.findElement(By.css('input[placeholder="再次输入加密口令"]')).sendKeys(PASSPHRASE);
  app.screenshot('encrypted-shard4');
  // Counts the frames the page paints, to show it keeps painting while the
  // shell derives the key and encrypts (off the main thread).
  await driver.executeScript(
    'window.__frames = 0; (function tick() { window.__frames++; requestAnimationFrame(tick); })();');
  await (await app.button(driver, '完成恢复')).click();
  const saveTo = join(WORK, 'recovered_data.csv.age');
  await app.chooseInDialog('保存文件', saveTo, 'encrypted-save-dialog');
  const framesBefore = await driver.executeScript('return window.__frames');
  const sealStart = Date.now();
  await app.waitForRoute(driver, '/success', 60000);
  const framesDuring = (await driver.executeScript('return window.__frames')) - framesBefore;
  const sealSeconds = (Date.now() - sealStart) / 1000;
  console.log(`key derivation, encryption and save after the dialog: ${sealSeconds.toFixed(2)} s, ` +
    `${framesDuring} frames painted meanwhile`);
  assert.ok(framesDuring > 0, 'the page keeps painting while the file is encrypted');
  assert.equal(await app.textOf(driver, '.encrypted-note p'), '文件已用 age 格式加密');
  assert.equal(await app.textOf(driver, '.encrypted-note code'), 'age -d -o recovered_data.csv recovered_data.csv.age');
  // Saved on a tmpfs (see in_namespace.sh), as the live image's home folder is in memory:
  // the page warns that power-off loses the file, and says nothing of pulling a stick.
  const LOST_AT_POWER_OFF = '⚠️ 此文件只保存在内存中，关机后会丢失；请返回首页重新恢复，并保存到U盘。';
  await app.waitFor('the live image line',
    async () => (await driver.findElements(By.css('.save-warning'))).length > 0);
  assert.equal(await app.textOf(driver, '.save-warning'), LOST_AT_POWER_OFF);
  assert.equal((await driver.findElements(By.css('.safe-to-remove'))).length, 0);
  app.screenshot('encrypted-success');

  assert.ok(existsSync(saveTo), 'the encrypted file was saved');
  const sealed = readFileSync(saveTo);
  const head = Buffer.from('age-encryption.org/v1\n-> scrypt ');
  assert.ok(sealed.subarray(0, head.length).equals(head), 'an age passphrase file');
  // age asks on the terminal: script(1) gives it one, fed with the passphrase.
  const plain = join(WORK, 'recovered_data.csv');
  execFileSync('script', ['-qec', `age -d -o '${plain}' '${saveTo}'`, '/dev/null'], {
    input: `${PASSPHRASE}\n`, timeout: 60000, stdio: ['pipe', 'ignore', 'ignore'],
  });
  const expected = readFileSync(join(fixture, 'expected-recovered.csv'));
  const same = existsSync(plain) && readFileSync(plain).equals(expected);
  console.log(`encrypted file opened by age -d: ${same ? 'match' : 'differs'}`);
  assert.ok(same, 'age -d gives the expected recovered-key file');

  const trace = JSON.stringify(await driver.executeScript('return window.__commandTrace'));
  const names = JSON.parse(trace).map((entry) => JSON.parse(entry.message).cmd);
  // Besides the one save, only the overlay's polls of the records done and the
  // success page's question whether it runs in the live image (it does here:
  // the live medium's folder exists, see in_namespace.sh) and where the file it
  // saved lives.
  assert.deepEqual(names.filter((name) => name !== 'recovery_progress'),
    ['save_encrypted_private_key', 'session_info']);
  assert.equal(JSON.parse(trace).find((entry) => entry.message.includes('session_info')).answer,
    '{"liveImage":true,"inMemory":true}');
  const keys = expected.toString('utf8').split('\n').slice(1)
    .map((line) => line.split(',').at(-1)).filter((key) => key && key.length >= 32);
  assert.ok(keys.length > 0);
  const shown = keys.filter((key) => trace.includes(key)).length;
  console.log(`command calls traced: ${names.length}; key texts in them: ${shown}`);
  assert.equal(shown, 0);
});
