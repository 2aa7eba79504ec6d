// The window stays alive while the core recovers a big wallet: X-level
// screenshots every 0.5 s from just before the click on "完成恢复" show the
// loading overlay within 1 s, the spinner turning (distinct frames) and the
// count of records done rising until the save dialog opens; the saved file
// equals the expected one. "取消" during a run brings step 4 back with no
// message, no save dialog and no file. Closing the window during a run ends
// the application cleanly and saves nothing. The seconds these take are
// printed; the limits waited for only guard against a hang. The application
// runs on one processor, so its pool has one thread and a run lasts about
// as long on a laptop as on a machine with many cores.
// Run by in_namespace.sh (phase "liveness"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';
import { csvRecords, firstAllowedProcessor } from './big_wallet.mjs';

const FIXTURE = app.env('KESTRUNE_FIXTURE'); // folder with shares.txt, wallet.csv, expected-recovered.csv
const WORK = app.env('KESTRUNE_WORK');       // scratch folder: big files, saved file
const RECORDS = 100_000;
const SHOT_EVERY_MS = 500;
const GOAL_OVERLAY_SECONDS = 1;
const GOAL_DISTINCT_FRAMES = 3;
const GOAL_COUNT_RISES = 5;
const RISE_ABOVE = 60; // px; clear of the step markers, whose colours are the spinner's
const HANG_GUARD_MS = 10000; // a stop that takes longer is stuck, not slow
const here = new URL('.', import.meta.url).pathname;
const mnemonics = readFileSync(join(FIXTURE, 'shares.txt'), 'utf8').split('\n').slice(0, 3);
let session; // one window at a time: the window is found by its title
after(() => session?.quit());

// Writes a wallet of RECORDS records (the fixture's records over and over) and
// the recovered-key file expected from it, built the same way.
function makeBigWallet() {
  const [walletHeader, ...records] = csvRecords(readFileSync(join(FIXTURE, 'wallet.csv'), 'utf8'));
  const expected = csvRecords(readFileSync(join(FIXTURE, 'expected-recovered.csv'), 'utf8'));
  const keyLines = expected.slice(1, 1 + records.length);
  const trailer = expected.slice(1 + records.length).join(''); // the closing note after the records
  const wallet = [walletHeader];
  const keys = [expected[0]];
  for (let i = 0; i < RECORDS; i++) {
    wallet.push(records[i % records.length]);
    keys.push(keyLines[i % records.length]);
  }
  const walletPath = join(WORK, `wallet-${RECORDS}.csv`);
  writeFileSync(walletPath, wallet.join(''));
  return { walletPath, expected: Buffer.from(keys.join('') + trailer) };
}

const PROCESSOR = firstAllowedProcessor();

// Starts the application on PROCESSOR alone (the recovery's pool follows the
// process's affinity) through a wrapper that records its exit status.
async function startRecordingStatus(name, port) {
  const status = join(WORK, `${name}.status`);
  const wrapper = join(WORK, `${name}-app`);
  writeFileSync(wrapper,
    `#!/bin/sh\ntaskset -c ${PROCESSOR} "${app.env('KESTRUNE_APP')}" "$@"\necho $? >"${status}"\n`);
  chmodSync(wrapper, 0o755);
  await session?.quit();
  session = await app.startApp(wrapper, port);
  return { ...session, status };
}

// Chooses the big wallet on step 4 through the open dialog.
async function chooseWallet(driver, path) {
  // A loaded page may not have rendered yet on a busy machine.
  await app.waitFor('the welcome page', async () =>
    (await driver.findElements(By.xpath("//button[normalize-space(.)='开始恢复']"))).length === 1, 30000);
  await app.enterMnemonics(driver, mnemonics, null);
  await driver.findElement(By.css('.upload-placeholder')).click();
  await app.chooseInDialog('选择钱包数据文件', path);
  await app.waitFor('the chosen file', async () => (await app.textOf(driver, '.file-name')) !== '', 30000);
}

const { xdotool, windowId } = app;

// The records done that the overlay's progress line shows ("已完成 N / M 条记录"),
// or null when the page shows no such line.
async function recordsDone(driver) {
  const line = await app.textOf(driver, '.loading-progress');
  const m = /^已完成 ([\d,]+) \/ ([\d,]+) 条记录$/.exec(line.trim());
  return m ? Number(m[1].replaceAll(',', '')) : null;
}

// Waits until the overlay's progress line shows some records done, so a run
// is under way in chunks; returns that count.
const waitForRecordsDone = (driver) =>
  app.waitFor('records done on the progress line', async () => (await recordsDone(driver)) || null, 60000);

// Takes X-level screenshots every SHOT_EVERY_MS until stopped, through one
// resident grabber (a new process per shot is too slow on a busy machine).
// Keeps for each shot the time its pixels arrived (ms, a bound on when it was
// taken), a hash of the whole screen, the pixels of `box` (4 bytes each: B,
// G, R, unused) and `seen`: what the async `observe` (if given) reads of the
// page at the time of the shot, or null when that is not known.
//
// `observe` runs in a loop of its own, so a page busy with the click never
// delays a shot. Its reads tell what the page held at some moment between
// asking and the answer; for a value that only grows (a count), a read
// answered before a shot was asked for and a read asked for after its pixels
// arrived that agree pin the value the page held while the shot was taken.
async function startShots(box, observe = null) {
  const grabber = spawn(join(here, 'screen_grabber.py'), [box.x, box.y, box.w, box.h].map(String),
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: grabber.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  const grab = async () => {
    const asked = Date.now();
    const line = await new Promise((resolve) => {
      waiting.push(resolve);
      grabber.stdin.write('\n');
    });
    const [taken, hash, pixels] = line.split(' ');
    return { asked, taken: Number(taken), hash, crop: Buffer.from(pixels, 'base64'), seen: null };
  };
  let stopped = false;
  const reads = []; // { asked, answered, value }
  const reading = (async () => {
    while (observe && !stopped) {
      const asked = Date.now();
      const value = await observe().catch(() => null);
      reads.push({ asked, answered: Date.now(), value });
      await app.sleep(50);
    }
  })();
  const frames = [await grab()];
  const shooting = (async () => {
    for (let next = Date.now() + SHOT_EVERY_MS; !stopped; next += SHOT_EVERY_MS) {
      await app.sleep(Math.max(0, next - Date.now()));
      if (!stopped) frames.push(await grab());
    }
  })();
  const stop = async () => {
    stopped = true;
    await Promise.all([shooting, reading]);
    grabber.stdin.end();
    for (const f of frames) {
      const before = reads.findLast((r) => r.answered <= f.asked);
      const after = reads.find((r) => r.asked >= f.taken);
      if (before && after && before.value === after.value) f.seen = before.value;
    }
  };
  return { frames, stop };
}

// The spinner's ring: grey with its top edge #667eea and right edge #764ba2.
// True when the box pixels around `centre` hold enough of all three colours.
function spinnerAt(crop, box, centre) {
  const colours = [[0x66, 0x7e, 0xea], [0x76, 0x4b, 0xa2], [0xe0, 0xe0, 0xe0]];
  const counts = colours.map(() => 0);
  for (let y = centre.y - 32; y <= centre.y + 32; y++) {
    for (let x = centre.x - 32; x <= centre.x + 32; x++) {
      if (x < box.x || y < box.y || x >= box.x + box.w || y >= box.y + box.h) continue;
      const i = ((y - box.y) * box.w + (x - box.x)) * 4;
      colours.forEach(([r, g, b], k) => {
        if (Math.abs(crop[i + 2] - r) <= 24 && Math.abs(crop[i + 1] - g) <= 24 && Math.abs(crop[i] - b) <= 24) counts[k]++;
      });
    }
  }
  return counts.every((n) => n >= 40);
}

// True when the spinner shows anywhere on the vertical line through
// `centre`: the overlay's column is centred, and moves up once the progress
// line shows below the spinner.
function showsSpinner(crop, box, centre) {
  for (let y = box.y + 16; y < box.y + box.h - 16; y += 8) {
    if (spinnerAt(crop, box, { x: centre.x, y })) return true;
  }
  return false;
}

// Saves the box pixels of a shot as SHOT_DIR/`name`.png (nothing when SHOT_DIR is unset).
function saveShot(frame, box, name) {
  const dir = process.env.KESTRUNE_SHOT_DIR;
  if (!dir || !frame) return;
  mkdirSync(dir, { recursive: true });
  const rgb = Buffer.alloc(box.w * box.h * 3);
  for (let p = 0; p < box.w * box.h; p++) {
    rgb[p * 3] = frame.crop[p * 4 + 2];
    rgb[p * 3 + 1] = frame.crop[p * 4 + 1];
    rgb[p * 3 + 2] = frame.crop[p * 4];
  }
  const ppm = join(WORK, `${name}.ppm`);
  writeFileSync(ppm, Buffer.concat([Buffer.from(`P6\n${box.w} ${box.h}\n255\n`), rgb]));
  execFileSync('convert', [ppm, join(dir, `${name}.png`)], { timeout: 30000 });
  rmSync(ppm);
}

test('the overlay shows at once and the spinner turns while a 100,000-record wallet is recovered', async () => {
  const { walletPath, expected } = makeBigWallet();
  const saveTo = join(WORK, 'recovered-100k.csv');
  const { driver } = await startRecordingStatus('live', 4446);
  await chooseWallet(driver, walletPath);

  // The overlay covers the input box: screenshots keep that box's pixels,
  // and RISE_ABOVE pixels over it, where the overlay's column reaches once
  // the progress line, the time left and "取消" show below the spinner.
  const [width, height] = xdotool('getdisplaygeometry').split(' ').map(Number); // the grabber checks the box
  const section = await driver.findElement(By.css('.input-section'));
  const [cx, cy] = await app.centreOf(driver, section);
  const { width: sw, height: sh } = await section.getRect();
  const top = cy - Math.ceil(sh / 2);
  const box = { x: Math.max(0, cx - Math.ceil(sw / 2)), y: Math.max(0, top - RISE_ABOVE) };
  box.w = Math.min(width - box.x, Math.ceil(sw) + 2);
  box.h = Math.min(height - box.y, Math.ceil(sh) + 2 + (top - box.y));

  const finish = await app.button(driver, '完成恢复');
  // Each shot notes the count the page held while it was taken.
  const shots = await startShots(box, () => recordsDone(driver)); // the first one just before the click
  const clickAt = Date.now();
  await finish.click();
  // Only to locate the spinner's column on the screenshots; the page answers while the core works.
  const spinner = await app.waitFor('the spinner', async () => (await driver.findElements(By.css('.spinner')))[0], 10000);
  const [sx, sy] = await app.centreOf(driver, spinner);
  await app.waitFor('the save dialog', () => windowId('保存文件'), 180000);
  const dialogAt = Date.now();
  await shots.stop();

  const centre = { x: sx, y: sy };
  const before = shots.frames.filter((f) => f.taken < clickAt);
  const during = shots.frames.filter((f) => f.taken >= clickAt && f.taken < dialogAt);
  assert.ok(before.length > 0 && !showsSpinner(before[0].crop, box, centre), 'no overlay before the click');
  const withOverlay = during.filter((f) => showsSpinner(f.crop, box, centre));
  const firstOverlay = withOverlay[0];
  const overlaySeconds = firstOverlay ? (firstOverlay.taken - clickAt) / 1000 : Infinity;
  const distinct = new Set(withOverlay.map((f) => f.hash)).size;
  // The shots before the dialog where the count went up: each is kept as a picture.
  const rises = [];
  let shown = 0;
  for (const f of during) {
    if (f.seen !== null && f.seen > shown) {
      shown = f.seen;
      rises.push(f);
    }
  }
  saveShot(before[0], box, 'liveness-before-click');
  saveShot(firstOverlay, box, 'liveness-first-overlay');
  saveShot(withOverlay.at(-1), box, 'liveness-last-overlay');
  rises.forEach((f, i) => saveShot(f, box, `liveness-progress-${String(i + 1).padStart(2, '0')}-${f.seen}`));
  console.log(`processors the application may use: 1 (processor ${PROCESSOR})`);
  console.log(`seconds from click to save dialog: ${((dialogAt - clickAt) / 1000).toFixed(1)}`);
  console.log(`seconds until overlay shows: ${firstOverlay ? overlaySeconds.toFixed(2) : 'never'} (goal ≤ ${GOAL_OVERLAY_SECONDS}; screenshots every ${SHOT_EVERY_MS / 1000} s, ${during.length} before the dialog)`);
  console.log(`distinct frames during recovery: ${distinct} (goal ≥ ${GOAL_DISTINCT_FRAMES})`);
  console.log(`records done on the screenshots: ${during.map((f) => f.seen ?? '-').join(' ')}`);
  console.log(`times the count rose on screen: ${rises.length} (goal ≥ ${GOAL_COUNT_RISES})`);

  await app.chooseInDialog('保存文件', saveTo);
  await app.waitForRoute(driver, '/success', 60000);
  await session.quit();
  const saved = readFileSync(saveTo);
  const same = saved.equals(expected);
  console.log(`recovered ${RECORDS}-record file: ${same ? 'match' : 'differs'} (saved ${saved.length} bytes, expected ${expected.length} bytes)`);
  assert.ok(overlaySeconds <= GOAL_OVERLAY_SECONDS, 'the overlay is on screen within 1 s of the click');
  assert.ok(distinct >= GOAL_DISTINCT_FRAMES, 'the screen keeps changing while the core works');
  assert.ok(rises.length >= GOAL_COUNT_RISES, 'the count of records done rises on screen while the core works');
  assert.ok(shown <= RECORDS, 'the count never passes the records of the file');
  assert.ok(same, 'the saved file equals the expected recovered-key file');
});

test('"取消" during a run brings step 4 back with no message, no save dialog and no file', async () => {
  const { walletPath } = makeBigWallet();
  const { driver } = await startRecordingStatus('stopped', 4448);
  await chooseWallet(driver, walletPath);
  const filesBefore = readdirSync(WORK);
  await (await app.button(driver, '完成恢复')).click();
  const doneAtClick = await waitForRecordsDone(driver);

  const clickAt = Date.now();
  await (await app.button(driver, '取消')).click();
  // Asked in the page: an element handle could go stale as the overlay goes.
  const overlayGone = async () => driver.executeScript("return document.querySelector('.loading-overlay') === null");
  await app.waitFor('the overlay to go', overlayGone, HANG_GUARD_MS);
  const backSeconds = (Date.now() - clickAt) / 1000;
  // The shell's own word that the run has ended, not only the page's.
  const runEnded = async () => {
    const [ok, progress] = await app.invoke(driver, 'recovery_progress');
    return ok && progress.running === false;
  };
  await app.waitFor('the run to end', runEnded, HANG_GUARD_MS);
  const endedSeconds = (Date.now() - clickAt) / 1000;
  console.log(`"取消" at ${doneAtClick} of ${RECORDS} records: step 4 back after ${backSeconds.toFixed(2)} s, run ended after ${endedSeconds.toFixed(2)} s`);

  // A save dialog would open at once after the run; give it a moment to show.
  await app.sleep(1500);
  assert.equal(windowId('保存文件'), '', 'no save dialog');
  assert.equal(await driver.executeScript('return location.pathname'), '/shard4', 'still on step 4');
  assert.equal(await app.errorLine(driver), '', 'no message');
  assert.equal(await app.textOf(driver, '.file-name'), `wallet-${RECORDS}.csv`, 'the chosen file is kept');
  assert.ok(await (await app.button(driver, '完成恢复')).isEnabled(), 'the run can be started again');
  const added = readdirSync(WORK).filter((f) => !filesBefore.includes(f) && !f.endsWith('.status'));
  assert.deepEqual(added, [], 'no file was written');
});

test('closing the window during a run ends the application and saves nothing', async () => {
  const { walletPath } = makeBigWallet();
  const { driver, status } = await startRecordingStatus('closed', 4447);
  const filesBefore = readdirSync(WORK);
  await chooseWallet(driver, walletPath);
  const pid = xdotool('getwindowpid', windowId(app.TITLE));
  await (await app.button(driver, '完成恢复')).click();
  // The shell names the thread that runs the core's work.
  const tasks = `/proc/${pid}/task`;
  const coreWorks = () => readdirSync(tasks).some((t) => {
    try { return readFileSync(join(tasks, t, 'comm'), 'utf8').trim() === 'command-work'; } catch { return false; }
  });
  await app.waitFor('the core to work', coreWorks, 60000);
  const doneAtClose = await waitForRecordsDone(driver);

  const closedAt = Date.now();
  execFileSync(join(here, 'close_window.py'), [windowId(app.TITLE)], { timeout: 15000 });
  await app.waitFor('the window to go', () => windowId(app.TITLE) === '', 60000);
  const goneSeconds = (Date.now() - closedAt) / 1000;
  // Only a hang guard: a run left to finish would take about the whole recovery's time.
  await app.waitFor('the application to end', () => existsSync(status), 3 * HANG_GUARD_MS);
  console.log(`closed at ${doneAtClose} of ${RECORDS} records: window gone after ${goneSeconds.toFixed(1)} s, application ended after ${((Date.now() - closedAt) / 1000).toFixed(1)} s`);
  assert.equal(readFileSync(status, 'utf8').trim(), '0', 'the application ended normally');
  assert.equal(windowId('保存文件'), '', 'no save dialog');
  const added = readdirSync(WORK).filter((f) => !filesBefore.includes(f) && !f.endsWith('.status'));
  assert.deepEqual(added, [], 'no file was written');
});
