// Helpers for driving the real application as a user does, shared by the
// window test, the end-to-end test and the shell's measurements: a WebDriver
// session on the automation build, the page's commands and controls, the
// file dialogs and drags from another application (xdotool, xclip), and
// screenshots. The WebDriver client is this folder's npm package; the tests
// take `By` and `Key` from here so that only this folder needs it installed.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Capabilities, By, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

export { By, Key } from 'selenium-webdriver';

/** The application window's title. */
export const TITLE = 'Kestrune 离线恢复工具';

/** Returns the environment variable `name`; throws when it is unset or empty. */
export const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return v;
};

/** Resolves after `ms` milliseconds. */
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Runs xdotool with `args` and returns its output, trimmed; throws when it fails. */
export const xdotool = (...args) => execFileSync('xdotool', args, { timeout: 15000 }).toString().trim();

/** Returns the id of the first visible window titled exactly `title`, or '' when there is none. */
export function windowId(title) {
  try {
    return xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')[0];
  } catch {
    return '';
  }
}

/** Polls `check` until it returns a truthy value (returned) or `ms` pass (throws naming `what`). */
export async function waitFor(what, check, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/**
 * Opens a WebDriver session, through the WebKitWebDriver listening at `url`
 * (http://host:port), on the application binary `app` (the automation build,
 * or a wrapper that runs it). Returns the driver; the window opens with it.
 */
export function createSession(url, app) {
  return WebDriver.createSession(new Executor(new HttpClient(url)),
    new Capabilities({ 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } }));
}

/**
 * Starts WebKitWebDriver on `port` and a session on the application binary `app`
 * (the automation build, or a wrapper that runs it), and waits for the entry
 * page. `timeouts` are the session's page-load and script limits (ms).
 * Returns { driver, quit }.
 */
export async function startApp(app, port, timeouts = { pageLoad: 5000, script: 60000 }) {
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}`;
  let driver;
  const quit = async () => {
    if (driver) await driver.quit().catch(() => {});
    driverProcess.kill();
  };
  try {
    await waitFor('WebKitWebDriver', async () => {
      try { return (await fetch(`${url}/status`)).ok; } catch { return false; }
    });
    driver = await createSession(url, app);
    await driver.manage().setTimeouts(timeouts);
    await waitFor('the entry page', async () =>
      (await driver.executeScript('return document.readyState')) === 'complete');
  } catch (e) {
    await quit();
    throw e;
  }
  return { driver, quit };
}

/**
 * A script that records every command message the page posts, with its answer or error, in
 * window.__commandTrace: the shell's frozen wrapper looks its handler's postMessage up at
 * each call. Run it with driver.executeScript once the page has loaded.
 */
export const COMMAND_TRACE = `
  const handler = window.webkit.messageHandlers.kestrune;
  const post = handler.postMessage.bind(handler);
  window.__commandTrace = [];
  handler.postMessage = async (message) => {
    const entry = { message };
    window.__commandTrace.push(entry);
    try {
      entry.answer = await post(message);
      return entry.answer;
    } catch (e) {
      entry.error = String(e && e.message);
      throw e;
    }
  };`;

/** Saves a picture of the whole virtual screen as SHOT_DIR/`name`.png (nothing when SHOT_DIR is unset). */
export function screenshot(name) {
  const dir = process.env.KESTRUNE_SHOT_DIR;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  execFileSync('import', ['-window', 'root', join(dir, `${name}.png`)], { timeout: 15000 });
}

/**
 * Runs the command `name` with `args` in the page through the shell's
 * wrapper. Returns [true, value] or [false, message]. The answer travels as
 * JSON text, which keeps the order of object members that the WebDriver
 * transport would lose.
 */
export async function invoke(driver, name, args) {
  return JSON.parse(await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__kestrune.invoke(arguments[0], arguments[1]).then(
       (v) => done(JSON.stringify([true, v])),
       (e) => done(JSON.stringify([false, e instanceof Error ? e.message : 'not an Error'])));`,
    name, args ?? {}));
}

/** Waits until the page's route is `path` ('/', '/shard1', …, '/success'). */
export function waitForRoute(driver, path, ms = 15000) {
  return waitFor(`the page ${path}`, async () => (await driver.executeScript('return location.pathname')) === path, ms);
}

/** Returns the one visible button whose text is `text`. */
export async function button(driver, text) {
  const found = await driver.findElements(By.xpath(`//button[normalize-space(.)='${text}']`));
  if (found.length !== 1) throw new Error(`expected one button "${text}", found ${found.length}`);
  return found[0];
}

/** Returns the text of step 4's error line, or '' when the page shows none. */
export const errorLine = (driver) => textOf(driver, '.error-message');

/** Returns the text content of the first element matching `css`, or '' when there is none. */
export function textOf(driver, css) {
  return driver.executeScript(`return document.querySelector(arguments[0])?.textContent ?? ''`, css);
}

/** Waits until the page does some work and then settles: no overlay, no "处理中..." button. */
export async function waitForIdle(driver, ms = 30000) {
  await sleep(300);
  await waitFor('the recovery to end', async () => (await driver.findElements(By.css('.loading-overlay'))).length === 0, ms);
}

/**
 * From the start page, types the three mnemonics (one per step, pressing
 * 下一步 each time) and stops on step 4. `shot` names the screenshots, or is
 * null for none. The mnemonics never reach an error message.
 */
export async function enterMnemonics(driver, mnemonics, shot) {
  await waitForRoute(driver, '/');
  // The route changes before a busy machine has drawn the page.
  await waitFor('the start button', async () =>
    (await driver.findElements(By.xpath(`//button[normalize-space(.)='开始恢复']`))).length === 1);
  if (shot) screenshot(`${shot}-welcome`);
  await (await button(driver, '开始恢复')).click();
  for (let step = 1; step <= 3; step++) {
    await waitForRoute(driver, `/shard${step}`);
    const area = await driver.findElement(By.id('mnemonic'));
    await area.sendKeys(mnemonics[step - 1]);
    const next = await button(driver, '下一步');
    await waitFor(`the mnemonic of step ${step} to be accepted`, () => next.isEnabled());
    if (shot) screenshot(`${shot}-shard${step}`);
    await next.click();
  }
  await waitForRoute(driver, '/shard4');
}

// Waits for the dialog titled `title`, focuses it and presses `keys`; takes
// the screenshot `shot` (if any) before the last key.
async function answerDialog(title, keys, shot = null) {
  const id = await waitFor(`dialog "${title}"`, () => windowId(title));
  await sleep(500); // let the chooser settle its initial focus
  xdotool('windowfocus', '--sync', id);
  for (const [i, k] of keys.entries()) {
    if (shot && i === keys.length - 1) screenshot(shot);
    xdotool('key', '--clearmodifiers', k);
    await sleep(150);
  }
}

/** The titles of the shell's file dialogs. */
export const DIALOG_TITLES = Object.freeze({
  walletFile: '选择钱包数据文件',
  signBatch: '选择待签名文件',
  keyFile: '选择私钥文件',
  save: '保存文件',
});

/** Closes the file dialog titled `title` with Escape. */
export const cancelDialog = (title) => answerDialog(title, ['Escape']);

/**
 * Picks `path` in the file dialog titled `title`: the path goes through the
 * clipboard into the location field (typing it races with the chooser's
 * completion). `shot` names a screenshot of the open dialog, or is null.
 */
export async function chooseInDialog(title, path, shot = null) {
  const clip = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
  clip.stdin.end(path);
  await sleep(200);
  try {
    await answerDialog(title, ['ctrl+l', 'ctrl+a', 'ctrl+v', 'Return'], shot);
  } finally {
    await sleep(300);
    clip.kill();
  }
}

/**
 * Returns the name the save dialog titled `title` proposes, copied from its
 * name field through the clipboard; the dialog stays open.
 */
export async function proposedNameInDialog(title) {
  await answerDialog(title, ['ctrl+a', 'ctrl+c']);
  await sleep(200);
  return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 15000 }).toString();
}

/**
 * Drags `file` (a path, or a list of paths dragged together) from a helper
 * window (the program `dragSource`, offering them as a file manager does)
 * onto the application window at (x, y), then lets the drop settle for
 * `settleMs`.
 */
export async function dragFileOnto(dragSource, file, x, y, settleMs = 1000) {
  const [first, ...more] = [].concat(file);
  const helper = spawn(dragSource, [first, '900', '100', ...more], { stdio: 'ignore' });
  try {
    await waitFor('drag source window', () => {
      try { return xdotool('search', '--onlyvisible', '--name', '^kestrune-drag-source$'); } catch { return ''; }
    });
    await sleep(300);
    xdotool('mousemove', '960', '160');
    await sleep(150);
    xdotool('mousedown', '1');
    await sleep(150);
    // Several steps: the drag starts after a threshold, and the target needs motion.
    for (const [mx, my] of [[950, 165], [930, 170], [880, 200], [700, 260], [x + 40, y - 20], [x + 5, y], [x, y]]) {
      xdotool('mousemove', String(mx), String(my));
      await sleep(150);
    }
    xdotool('mouseup', '1');
    await sleep(settleMs);
  } finally {
    helper.kill();
  }
}

/**
 * Drops `files` (as for dragFileOnto) on the element matched by `css`, twice
 * at most (the drag is simulated input from another X client), until the
 * async `done` holds.
 */
export async function dropOn(driver, dragSource, css, files, done) {
  for (let attempt = 0; attempt < 2; attempt++) {
    const [x, y] = await centreOf(driver, await driver.findElement(By.css(css)));
    await dragFileOnto(dragSource, files, x, y);
    if (await waitFor('the drop', done, 3000).catch(() => false)) return;
  }
}

/** Returns the centre of `element` in screen coordinates. */
export async function centreOf(driver, element) {
  const id = windowId(TITLE);
  const geometry = Object.fromEntries(xdotool('getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')));
  const [x, y] = await driver.executeScript(
    `const r = arguments[0].getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, element);
  return [x + Number(geometry.X), y + Number(geometry.Y)];
}
