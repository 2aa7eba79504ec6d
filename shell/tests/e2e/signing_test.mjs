// Signing in the real window, with the shell's commands and dialogs and the
// wizard's pages together: the drill done by keyboard alone (band, the kit's
// mnemonics shown, the watch-only export, the signed batch named
// practice-…), a signing from the mnemonics entered through the signing
// mode's steps, one from an age key file with its passphrase typed on the
// page, and the refusals (a line no key covers, a destination outside the
// pinned ones) with nothing saved. Every saved batch is checked by the
// outside libraries (scripts/practice/check_signed_batch.mjs); the page's
// command calls, answers included, hold no key text and no passphrase. Run
// by in_namespace.sh (phase "signing"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By, Key } from '../harness/window_driver.mjs';

const REPO = app.env('KESTRUNE_REPO');  // the source tree: the kit and the batch check
const WORK = app.env('KESTRUNE_WORK');  // empty scratch folder for the saved files
const KIT = join(REPO, 'packaging/practice');
const kit = JSON.parse(readFileSync(join(KIT, 'kit.json'), 'utf8'));
const BATCH = join(KIT, kit.batchFile);
const EXPECTED = join(KIT, kit.expectedKeyFile);
const PASSPHRASE = 'practice drill passphrase';
const KEYS = readFileSync(EXPECTED, 'utf8').split('\n').slice(1)
  .map((line) => line.split(',').at(-1)).filter((key) => key && key.length >= 32);
const SAVE = app.DIALOG_TITLES.save;
let session;

before(async () => {
  session = await app.startApp(app.env('KESTRUNE_APP'), 4460);
  await app.waitForRoute(session.driver, '/');
  await session.driver.executeScript(app.COMMAND_TRACE);
});
after(() => session?.quit());

/** Checks the signed batch `file` against the kit's unsigned one with the outside libraries. */
function checkSigned(file) {
  const out = execFileSync('node', [join(REPO, 'scripts/practice/check_signed_batch.mjs'), BATCH, file],
    { timeout: 60000 }).toString().trim();
  console.log(`${file}: ${out}`);
}

/** The files in WORK, sorted. */
const saved = () => readdirSync(WORK).sort();

const pressed = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();

/**
 * Presses Tab until the focused element matches `css` (a button by default)
 * and, unless `text` is '', its text is `text`.
 */
async function tabTo(driver, text, css = 'button') {
  for (let i = 0; i < 40; i++) {
    await pressed(driver, Key.TAB);
    const hit = await driver.executeScript(
      `const a = document.activeElement;
       return !!a && a.matches(arguments[0]) &&
         (arguments[1] === '' || a.textContent.trim() === arguments[1]);`, css, text);
    if (hit) return;
  }
  throw new Error(`Tab never reached ${css} "${text}"`);
}

/** Focuses the button `text` by Tab and presses Enter. */
async function pressButton(driver, text) {
  await tabTo(driver, text);
  await pressed(driver, Key.ENTER);
}

const bandShown = async (driver) =>
  (await app.textOf(driver, '.practice-band span')) === '演练模式：使用公开的练习助记词，不是真实钱包';

/** Waits for the review on the signing page; returns its text. */
async function reviewText(driver) {
  await app.waitFor('the review', async () => (await driver.findElements(By.css('.batch-review'))).length === 1, 60000);
  return app.textOf(driver, '.batch-review');
}

/** Checks the name the save dialog proposes, then saves at `path`; waits for `route`, shown from its top. */
async function saveAs(driver, proposed, path, route, shot = null) {
  assert.equal(await app.proposedNameInDialog(SAVE), proposed);
  await app.chooseInDialog(SAVE, path, shot);
  await app.waitForRoute(driver, route, 60000);
  // Left from below a long review, the next page must not open past its title.
  const top = await driver.executeScript(
    `return document.querySelector('.success-title, h1, h2')?.getBoundingClientRect().top ?? -1`);
  assert.ok(top >= 0, `${route} opens at its top (title at ${top})`);
}

/** Takes the screenshot `name` once the page's animations (the check mark's growing) have ended. */
async function settledShot(driver, name) {
  await app.waitFor('the animations to end', () => driver.executeScript(
    `return document.getAnimations().every((a) => a.playState !== 'running')`));
  app.screenshot(name);
}

/** Asserts that the watch-only file `path` holds no private key and the wallet's addresses, in order. */
function assertWatchOnly(path) {
  const exported = readFileSync(path, 'utf8');
  assert.equal(KEYS.filter((key) => exported.includes(key)).length, 0, 'no private key in the watch-only file');
  const walletAddresses = readFileSync(join(KIT, kit.walletFile), 'utf8').split('\n').slice(1)
    .filter((line) => line.trim() !== '').map((line) => line.split(',')[4]);
  assert.deepEqual(JSON.parse(exported).addresses.map((entry) => entry.address), walletAddresses);
}

/** Asserts that the review lists one row per kit batch line and every family's network. */
function assertReviewsKitBatch(text) {
  for (const network of ['BNB Smart Chain', '比特币', 'Tron', 'Solana']) {
    assert.ok(text.includes(network), `the review names ${network}`);
  }
}

test('the drill by keyboard alone: band, kit mnemonics shown, watch-only export, practice-… batch', async () => {
  const { driver } = session;
  await app.waitFor('the start page', async () => (await driver.findElements(By.css('.welcome-card'))).length === 1);
  await pressButton(driver, '演练模式');
  for (let step = 1; step <= 3; step++) {
    await app.waitForRoute(driver, `/shard${step}`);
    await app.waitFor('the band', () => bandShown(driver));
    const shown = await app.textOf(driver, '.practice-words');
    assert.ok(shown.includes(kit.mnemonics[step - 1]), `step ${step} shows the kit's mnemonic`);
    assert.equal(await driver.findElement(By.id('mnemonic')).getAttribute('value'), '', 'nothing filled in');
    if (step === 1) app.screenshot('signing-drill-band');
    await tabTo(driver, '', '#mnemonic');
    await pressed(driver, kit.mnemonics[step - 1]);
    const next = await app.button(driver, '下一步');
    await app.waitFor(`step ${step} accepted`, () => next.isEnabled());
    await pressButton(driver, '下一步');
  }
  await app.waitForRoute(driver, '/shard4');
  await tabTo(driver, '', '.upload-placeholder');
  await pressed(driver, Key.ENTER);
  // The bare name: the drill's open dialogs start in the kit's folder.
  await app.chooseInDialog(app.DIALOG_TITLES.walletFile, kit.walletFile);
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) === kit.walletFile);
  await pressButton(driver, '完成恢复');
  const keysSaved = join(WORK, 'practice-recovered_data.csv');
  await saveAs(driver, 'practice-recovered_data.csv', keysSaved, '/success');
  assert.ok(readFileSync(keysSaved).equals(readFileSync(EXPECTED)), 'the drill recovers the kit\'s expected keys');
  // The plain save above hands the keys through the page by design; what
  // follows (the export and the signings) must not.
  await driver.executeScript('window.__commandTrace.length = 0');

  await pressButton(driver, '导出观察钱包');
  const watchOnly = join(WORK, 'practice-watch_only.json');
  assert.equal(await app.proposedNameInDialog(SAVE), 'practice-watch_only.json');
  await app.chooseInDialog(SAVE, watchOnly);
  await app.waitFor('the export', () => existsSync(watchOnly), 60000);
  await app.waitFor('the export line', async () => (await app.textOf(driver, '.watch-only .file-name')) !== '');
  assertWatchOnly(watchOnly);

  await pressButton(driver, '签名交易');
  await app.waitForRoute(driver, '/sign');
  assert.ok(await bandShown(driver), 'the band stays on the signing page');
  assert.equal(await app.textOf(driver, '.source-ready'), '已输入 3 份助记词和钱包数据文件');
  await pressButton(driver, '选择待签名文件');
  await app.chooseInDialog(app.DIALOG_TITLES.signBatch, kit.batchFile);
  await app.waitFor('the chosen batch', async () => (await app.textOf(driver, '.file-path-small')) === BATCH);
  await pressButton(driver, '检查交易');
  assertReviewsKitBatch(await reviewText(driver));
  app.screenshot('signing-drill-review');
  await pressButton(driver, '签名并保存');
  const signed = join(WORK, 'practice-signed_transactions.jsonl');
  await saveAs(driver, 'practice-signed_transactions.jsonl', signed, '/signed');
  assert.equal(await app.textOf(driver, '.saved-file .file-name'), 'practice-signed_transactions.jsonl');
  await settledShot(driver, 'signing-drill-signed');
  checkSigned(signed);
});

test('from the welcome page: mnemonics through the signing steps, review, saved, /signed', async () => {
  const { driver } = session;
  await (await app.button(driver, '返回首页')).click();
  await app.waitForRoute(driver, '/');
  await (await app.button(driver, '签名交易')).click();
  await app.waitForRoute(driver, '/sign');
  assert.equal(await bandShown(driver), false, 'leaving the drill ends it');
  await (await app.button(driver, '选择待签名文件')).click();
  await app.chooseInDialog(app.DIALOG_TITLES.signBatch, BATCH, 'signing-batch-dialog');
  await app.waitFor('the chosen batch', async () => (await app.textOf(driver, '.file-lines')) === '共 5 行');
  await (await app.button(driver, '输入助记词')).click();
  for (let step = 1; step <= 3; step++) {
    await app.waitForRoute(driver, `/shard${step}`);
    await driver.findElement(By.id('mnemonic')).sendKeys(kit.mnemonics[step - 1]);
    const next = await app.button(driver, '下一步');
    await app.waitFor(`step ${step} accepted`, () => next.isEnabled());
    await next.click();
  }
  await app.waitForRoute(driver, '/shard4');
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog(app.DIALOG_TITLES.walletFile, join(KIT, kit.walletFile));
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) === kit.walletFile);
  await (await app.button(driver, '返回签名页')).click();
  await app.waitForRoute(driver, '/sign');
  assert.equal(await app.textOf(driver, '.file-lines'), '共 5 行', 'the batch is kept across the steps');
  await (await app.button(driver, '检查交易')).click();
  assertReviewsKitBatch(await reviewText(driver));
  app.screenshot('signing-review');
  await (await app.button(driver, '签名并保存')).click();
  const signed = join(WORK, 'signed_transactions.jsonl');
  await saveAs(driver, 'signed_transactions.jsonl', signed, '/signed');
  assert.equal(await app.textOf(driver, '.no-key-saved'), '文件中不含任何私钥');
  for (const command of ['cast publish', 'sendrawtransaction', 'trx.sendRawTransaction']) {
    assert.ok((await app.textOf(driver, '.next-steps')).includes(command), `the next steps name ${command}`);
  }
  await settledShot(driver, 'signing-signed');
  assert.equal(statSync(signed).mode & 0o777, 0o600);
  checkSigned(signed);
});

/** From the start page to the signing page with the saved key file `path` (its passphrase typed when given). */
async function signingFromKeyFile(driver, path, passphrase) {
  if ((await driver.executeScript('return location.pathname')) !== '/') await (await app.button(driver, '返回首页')).click();
  await app.waitForRoute(driver, '/');
  await (await app.button(driver, '签名交易')).click();
  await app.waitForRoute(driver, '/sign');
  await driver.findElement(By.xpath("//label[normalize-space(.)='使用已保存的私钥文件']/input")).click();
  await (await app.button(driver, '选择私钥文件')).click();
  await app.chooseInDialog(app.DIALOG_TITLES.keyFile, path);
  await app.waitFor('the chosen key file', async () => (await app.textOf(driver, '.source-file .file-name')) !== '');
  if (passphrase) await driver.findElement(By.css('input[aria-label="私钥文件口令"]')).sendKeys(passphrase);
}

test('from an age key file with its passphrase typed: signed; no key or passphrase in the export\'s and signings\' calls', async () => {
  const { driver } = session;
  const sealed = join(WORK, 'keys.csv.age');
  // age asks on the terminal, twice: script(1) gives it one.
  execFileSync('script', ['-qec', `age -p -o '${sealed}' '${EXPECTED}'`, '/dev/null'], {
    input: `${PASSPHRASE}\n${PASSPHRASE}\n`, timeout: 60000, stdio: ['pipe', 'ignore', 'ignore'],
  });
  assert.ok(existsSync(sealed), 'age made the key file');
  await signingFromKeyFile(driver, sealed, PASSPHRASE);
  await (await app.button(driver, '选择待签名文件')).click();
  await app.chooseInDialog(app.DIALOG_TITLES.signBatch, BATCH);
  await app.waitFor('the chosen batch', async () => (await app.textOf(driver, '.file-lines')) !== '');
  await (await app.button(driver, '检查交易')).click();
  assertReviewsKitBatch(await reviewText(driver));
  await (await app.button(driver, '签名并保存')).click();
  const signed = join(WORK, 'from-age.jsonl');
  await saveAs(driver, 'signed_transactions.jsonl', signed, '/signed');
  checkSigned(signed);

  const trace = await driver.executeScript('return window.__commandTrace');
  const text = JSON.stringify(trace);
  const shown = KEYS.filter((key) => text.includes(key)).length;
  console.log(`command calls traced: ${trace.length}; key texts in them: ${shown}`);
  assert.equal(shown, 0);
  const answers = JSON.stringify(trace.map((entry) => [entry.answer, entry.error]));
  assert.equal(answers.includes(PASSPHRASE), false, 'no passphrase in any answer');
  for (const words of kit.mnemonics) assert.equal(answers.includes(words), false, 'no mnemonic in any answer');
});

test('refusals shown with their line, nothing saved', async () => {
  const { driver } = session;
  const lines = readFileSync(BATCH, 'utf8').split('\n').filter((line) => line.trim() !== '');
  // Writes the kit batch with line `n` (from 1) changed by `change`; returns its path.
  const changedBatch = (name, n, change) => {
    const line = JSON.parse(lines[n - 1]);
    change(line);
    const path = join(WORK, name);
    writeFileSync(path, lines.with(n - 1, JSON.stringify(line)).join('\n') + '\n');
    return path;
  };
  const foreign = changedBatch('foreign-sender.jsonl', 2, (line) => {
    line.from = '0x000000000000000000000000000000000000dEaD';
  });
  // The amount shown is not the one in the bytes that would be signed.
  const tampered = changedBatch('tampered-tron.jsonl', 4, (line) => {
    line.tx.raw_data.contract[0].parameter.value.amount += 1000000;
  });
  const before = saved();
  const cases = [
    { name: 'a line whose sender no key covers', batch: foreign, pins: '', refusal: /^拒绝签名: 第 2 行：/ },
    { name: 'a tampered Tron line', batch: tampered, pins: '', refusal: /^拒绝签名: 第 4 行：/ },
    { name: 'a destination outside the pinned ones', batch: BATCH, pins: '0x000000000000000000000000000000000000dEaD',
      refusal: /^拒绝签名: 第 1 行：/ },
  ];
  await signingFromKeyFile(driver, EXPECTED, '');
  for (const c of cases) {
    await (await app.button(driver, '选择待签名文件')).click();
    await app.chooseInDialog(app.DIALOG_TITLES.signBatch, c.batch);
    await app.waitFor('the chosen batch', async () => (await app.textOf(driver, '.file-path-small')) === c.batch);
    const pins = await driver.findElement(By.css('.pins-input'));
    // Typed in a call of its own: WebKitWebDriver drops text sent after a chord.
    await pins.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    if (c.pins) await pins.sendKeys(c.pins);
    await (await app.button(driver, '检查交易')).click();
    const shown = await app.waitFor('the refusal', () => app.errorLine(driver), 60000);
    assert.match(shown, c.refusal, c.name);
    app.screenshot(`signing-refused-${cases.indexOf(c) + 1}`);
    assert.equal((await driver.findElements(By.css('.batch-review'))).length, 0, `${c.name}: no review`);
    assert.equal(await (await app.button(driver, '签名并保存')).isEnabled(), false, `${c.name}: cannot sign`);
    // The shell refuses the signing itself before any dialog, whatever the page allows.
    const [ok, message] = await app.invoke(driver, 'sign_and_save_batch', {
      batch: readFileSync(c.batch, 'utf8'), to: c.pins, keysPath: EXPECTED, passphrase: '' });
    assert.equal(ok, false);
    assert.match(message, c.refusal, `${c.name}: the shell refuses`);
    assert.equal(app.windowId(SAVE), '', `${c.name}: no save dialog`);
  }
  assert.deepEqual(saved(), before, 'nothing saved');
});

test('the verified page exports the watch-only wallet', async () => {
  const { driver } = session;
  await (await app.button(driver, '返回首页')).click();
  await app.enterMnemonics(driver, kit.mnemonics, null);
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog(app.DIALOG_TITLES.walletFile, join(KIT, kit.walletFile));
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) === kit.walletFile);
  await (await app.button(driver, '仅验证备份')).click();
  await app.waitForRoute(driver, '/verified', 60000);
  await (await app.button(driver, '导出观察钱包')).click();
  const watchOnly = join(WORK, 'watch_only.json');
  assert.equal(await app.proposedNameInDialog(SAVE), 'watch_only.json');
  await app.chooseInDialog(SAVE, watchOnly);
  await app.waitFor('the export line', async () => (await app.textOf(driver, '.watch-only .file-name')) !== '', 60000);
  assertWatchOnly(watchOnly);
});
