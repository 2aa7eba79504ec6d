// Typing mistakes caught on the mnemonic step where they are made, in the real
// window: a typo in word 17 of step 2 is pointed at on step 2, and on step 3 a
// swapped pair of words (checksum) and capitals keep 下一步 disabled until they
// are put right. Run by in_namespace.sh (offline phase); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By, Key } from '../harness/window_driver.mjs';

const FIXTURES = app.env('KESTRUNE_FIXTURES'); // core/testdata/fixtures
let session;
let driver;
let mnemonics;

const field = () => driver.findElement(By.id('mnemonic'));
const hintLines = () =>
  driver.executeScript(`return [...document.querySelectorAll('.word-hints li')].map((li) => li.textContent)`);

/** Replaces the field's whole text with `text`, typed as a user would. */
async function retype(text) {
  const area = await field();
  await area.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  await area.sendKeys(text);
}

/** Waits for the page's error line to read `message`, and for 下一步 to be disabled. */
async function waitForRefusal(message) {
  await app.waitFor(`the message "${message}"`, async () => (await app.errorLine(driver)) === message);
  assert.equal(await (await app.button(driver, '下一步')).isEnabled(), false);
}

before(async () => {
  session = await app.startApp(app.env('KESTRUNE_APP'), 4446);
  driver = session.driver;
  mnemonics = readFileSync(join(FIXTURES, 'public-1', 'shares.txt'), 'utf8').split('\n').slice(0, 3);
  await app.waitForRoute(driver, '/');
  await (await app.button(driver, '开始恢复')).click();
  await app.waitForRoute(driver, '/shard1');
  await (await field()).sendKeys(mnemonics[0]);
  const next = await app.button(driver, '下一步');
  await app.waitFor('step 1 to be accepted', () => next.isEnabled());
  await next.click();
});
after(() => session?.quit());

test('a typo in word 17 of step 2 is pointed at on step 2', async () => {
  await app.waitForRoute(driver, '/shard2');
  const words = mnemonics[1].trim().split(/\s+/);
  const meant = words[16];
  const typo = meant + meant.at(-1); // a doubled last letter: one edit from the word meant
  await (await field()).sendKeys(words.map((w, i) => (i === 16 ? typo : w)).join(' '));
  await waitForRefusal(`包含无效的助记词: ${typo}`);
  const hints = await app.waitFor('the hint', async () => ((await hintLines()).length ? hintLines() : null));
  assert.equal(hints.length, 1);
  assert.match(hints[0], new RegExp(`^第 17 个单词 “${typo}” 可能是: ${meant}(, |$)`));
  app.screenshot('mistakes-shard2-typo');

  await retype(mnemonics[1]);
  const next = await app.button(driver, '下一步');
  await app.waitFor('step 2 to be accepted', () => next.isEnabled());
  assert.deepEqual(await hintLines(), []);
  await next.click();
  await app.waitForRoute(driver, '/shard3');
});

test('on step 3 a swapped pair of words and capitals keep 下一步 disabled there', async () => {
  const words = mnemonics[2].trim().split(/\s+/);
  [words[4], words[5]] = [words[5], words[4]];
  await (await field()).sendKeys(words.join(' '));
  await waitForRefusal('助记词校验失败：请检查是否有抄错的单词或顺序有误');
  await (await app.button(driver, '下一步')).click(); // disabled: nothing happens
  await app.sleep(300);
  assert.equal(await driver.executeScript('return location.pathname'), '/shard3');
  app.screenshot('mistakes-shard3-checksum');

  await retype(mnemonics[2].toUpperCase());
  await waitForRefusal('助记词只能使用小写字母');
  app.screenshot('mistakes-shard3-capitals');
  await (await app.button(driver, '全部转为小写')).click();
  const next = await app.button(driver, '下一步');
  await app.waitFor('step 3 to be accepted', () => next.isEnabled());
  assert.equal(await (await field()).getAttribute('value'), mnemonics[2]);
  await next.click();
  await app.waitForRoute(driver, '/shard4');
});
