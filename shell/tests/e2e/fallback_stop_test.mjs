// "取消" while one call on the whole text gives the answer: a wallet whose
// last record fails, so every chunk but the last recovers and the answer is
// the one call's. The application runs on one processor, so the call lasts
// on any machine. The count of records done goes on past the chunks during
// the call; "取消" then brings step 4 back with no message, no save dialog
// and no file within 2 s plus one chunk's time. The seconds are printed; the
// limits waited for only guard against a hang.
// Run by in_namespace.sh (phase "fallback"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { chmodSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';
import { csvRecords, firstAllowedProcessor } from './big_wallet.mjs';

const FIXTURE = app.env('KESTRUNE_FIXTURE'); // folder with shares.txt and wallet.csv
const WORK = app.env('KESTRUNE_WORK');       // scratch folder: the big file
const RECORDS = 100_000;
const CHUNK = 1000; // records of the runner's largest chunk
const LAST_PIECE = 50; // and of its smallest, the failing last one
const HANG_GUARD_MS = 10000; // a stop that takes longer is stuck, not slow
const mnemonics = readFileSync(join(FIXTURE, 'shares.txt'), 'utf8').split('\n').slice(0, 3);
let session;
after(() => session?.quit());

// Writes RECORDS records (the fixture's over and over), the last of them the
// fixture's first record with an address that is not its key's.
function walletWithBadLastRecord() {
  const [header, ...records] = csvRecords(readFileSync(join(FIXTURE, 'wallet.csv'), 'utf8'));
  const good = '0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c';
  const bad = records[0].replace(good, good.slice(0, -1) + 'b');
  assert.notEqual(bad, records[0], "the fixture's first record has the known address");
  const wallet = [header];
  for (let i = 0; i < RECORDS - 1; i++) wallet.push(records[i % records.length]);
  wallet.push(bad);
  const path = join(WORK, `bad-last-${RECORDS}.csv`);
  writeFileSync(path, wallet.join(''));
  return path;
}

// The records done that the overlay's progress line shows, or null.
async function recordsDone(driver) {
  const line = await app.textOf(driver, '.loading-progress');
  const m = /^已完成 ([\d,]+) \/ ([\d,]+) 条记录$/.exec(line.trim());
  return m ? Number(m[1].replaceAll(',', '')) : null;
}

test('"取消" during the one call after a failed last chunk brings step 4 back at once', async () => {
  const walletPath = walletWithBadLastRecord();
  const wrapper = join(WORK, 'one-processor-app');
  writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${firstAllowedProcessor()} "${app.env('KESTRUNE_APP')}" "$@"\n`);
  chmodSync(wrapper, 0o755);
  session = await app.startApp(wrapper, 4449);
  const { driver } = session;
  await app.waitFor('the welcome page', async () =>
    (await driver.findElements(By.xpath("//button[normalize-space(.)='开始恢复']"))).length === 1, 30000);
  await app.enterMnemonics(driver, mnemonics, null);
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog('选择钱包数据文件', walletPath);
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) !== '', 30000);
  const filesBefore = readdirSync(WORK);

  await (await app.button(driver, '完成恢复')).click();
  await app.waitFor('records done on the progress line', async () => (await recordsDone(driver)) || null, 60000);
  const countingAt = Date.now();
  // The chunks reach RECORDS - LAST_PIECE; a count past it comes from the one call.
  const inCall = await app.waitFor('the count past the chunks', async () => {
    const done = await recordsDone(driver);
    return done !== null && done > RECORDS - LAST_PIECE && done < RECORDS ? done : null;
  }, 300000);
  const chunkSeconds = (Date.now() - countingAt) / 1000 / (RECORDS / CHUNK);

  const clickAt = Date.now();
  await (await app.button(driver, '取消')).click();
  const overlayGone = async () => driver.executeScript("return document.querySelector('.loading-overlay') === null");
  await app.waitFor('the overlay to go', overlayGone, HANG_GUARD_MS);
  const runEnded = async () => {
    const [ok, progress] = await app.invoke(driver, 'recovery_progress');
    return ok && progress.running === false;
  };
  await app.waitFor('the run to end', runEnded, HANG_GUARD_MS);
  const endedSeconds = (Date.now() - clickAt) / 1000;
  console.log(`"取消" at ${inCall} of ${RECORDS} records, in the one call: run ended after ${endedSeconds.toFixed(2)} s (a chunk took ${chunkSeconds.toFixed(2)} s)`);

  // A message or a save dialog would show at once after the run; give them a moment.
  await app.sleep(1500);
  assert.ok(endedSeconds <= 2 + chunkSeconds, 'the run ended within 2 s plus one chunk of "取消"');
  assert.equal(app.windowId('保存文件'), '', 'no save dialog');
  assert.equal(await driver.executeScript('return location.pathname'), '/shard4', 'still on step 4');
  assert.equal(await app.errorLine(driver), '', 'no message');
  assert.ok(await (await app.button(driver, '完成恢复')).isEnabled(), 'the run can be started again');
  const added = readdirSync(WORK).filter((f) => !filesBefore.includes(f));
  assert.deepEqual(added, [], 'no file was written');
});
