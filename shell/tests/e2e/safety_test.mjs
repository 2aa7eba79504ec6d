// Saving, drops, the open dialog and the web view as a user meets them when
// something is strange: a private saved file, a full disk, unreadable and
// special files, the context menu, navigation keys and a crashed page
// process. The application runs without root's right to read any file (see
// in_namespace.sh), as a user's would. Run by in_namespace.sh (phase
// "offline"); see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { By } from '../harness/window_driver.mjs';

const FIXTURES = app.env('KESTRUNE_FIXTURES'); // core/testdata/fixtures
const WORK = app.env('KESTRUNE_WORK');         // scratch folder for files
const FULL = app.env('KESTRUNE_FULL_DIR');     // an empty tiny file system of its own
const DRAG_SOURCE = app.env('KESTRUNE_DRAG_SOURCE');
const OPEN_TITLE = '选择钱包数据文件';
const SAVE_TITLE = '保存文件';
const READ_FAILED = '读取文件失败: Error: 读取文件失败';
const RESTARTED = '页面意外退出，已自动重新启动，请重新开始操作。';
const here = new URL('.', import.meta.url).pathname;
let session;
let driver;

const shownName = () => app.textOf(driver, '.file-name');
const { xdotool } = app;
const modeOf = (path) => (statSync(path).mode & 0o7777).toString(8);

const invoke = (name, args) => app.invoke(driver, name, args);

// Picks `path` in the save dialog and accepts the question about replacing it.
async function saveOver(path) {
  await app.chooseInDialog(SAVE_TITLE, path);
  await app.sleep(700);
  xdotool('key', '--clearmodifiers', 'Return');
}

// Drops `files` on step 4's area until `done` holds.
const dropOnArea = (files, done) => app.dropOn(driver, DRAG_SOURCE, '.file-upload-area', files, done);

// The application's process (the wrapper execs it) and its page process.
function processes() {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,comm=']).toString().trim().split('\n')
    .map((l) => l.trim().split(/\s+/));
  const shell = rows.find((r) => r[2].startsWith('kestrune-recove'));
  const page = rows.find((r) => shell && r[1] === shell[0] && r[2].startsWith('WebKitWebProces'));
  return { shell: shell?.[0], page: page?.[0] };
}
const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

// Focuses the application window and presses `key`.
function pressInWindow(key) {
  const id = app.windowId(app.TITLE);
  xdotool('windowfocus', '--sync', id);
  xdotool('key', '--clearmodifiers', key);
}

// Right-clicks at `element` and returns the names of the menu items shown.
async function contextMenuAt(element) {
  const [x, y] = await app.centreOf(driver, element);
  xdotool('mousemove', String(x), String(y));
  xdotool('click', '3');
  await app.sleep(800);
  const items = execFileSync(join(here, 'a11y.py'), ['menu', 'kestrune'], { timeout: 20000 })
    .toString().split('\n').filter(Boolean);
  xdotool('key', 'Escape');
  await app.sleep(300);
  return items;
}

describe('strange inputs', () => {
  before(async () => {
    session = await app.startApp(app.env('KESTRUNE_APP'), 4447);
    driver = session.driver;
  });
  after(() => session?.quit());  // also after the session ended with a crash

  test('a saved file has mode 0600, new or replacing a shared one', async () => {
    const fresh = join(WORK, 'new-keys.csv');
    let answer = invoke('export_private_key', { content: 'k,1\n' });
    await app.chooseInDialog(SAVE_TITLE, fresh);
    assert.deepEqual(await answer, [true, null]);
    assert.equal(modeOf(fresh), '600');

    const shared = join(WORK, 'shared-keys.csv');
    writeFileSync(shared, 'old content, longer than the new one\n', { mode: 0o644 });
    chmodSync(shared, 0o644);
    answer = invoke('export_private_key', { content: 'k,2\n' });
    await saveOver(shared);
    assert.deepEqual(await answer, [true, null]);
    assert.equal(modeOf(shared), '600');
    assert.equal(readFileSync(shared, 'utf8'), 'k,2\n');
    console.log(`saved file modes: new ${modeOf(fresh)}, replaced ${modeOf(shared)}`);
  });

  test('drops of unreadable files, a folder and a large non-CSV file on step 4', async () => {
    const mnemonics = readFileSync(join(FIXTURES, 'public-1', 'shares.txt'), 'utf8').split('\n').slice(0, 3);
    await app.enterMnemonics(driver, mnemonics, null);
    const good = join(WORK, 'good.csv');
    writeFileSync(good, readFileSync(join(FIXTURES, 'public-1', 'wallet.csv')));
    const locked = join(WORK, 'locked.csv');
    writeFileSync(locked, 'a,b\n');
    chmodSync(locked, 0);
    const folder = join(WORK, 'x.csv');
    mkdirSync(folder);
    const big = join(WORK, 'movie.bin');
    writeFileSync(big, '');
    truncateSync(big, 2 * 1024 ** 3); // sparse: no disk or memory used
    const takeGood = async () => {
      await dropOnArea(good, async () => (await shownName()) === 'good.csv' && (await app.errorLine(driver)) === '');
      assert.equal(await shownName(), 'good.csv');
    };

    await dropOnArea([locked, good], async () => (await app.errorLine(driver)) === READ_FAILED);
    assert.equal(await app.errorLine(driver), READ_FAILED, 'an unreadable first file, then a good one');
    assert.equal(await shownName(), '', 'the good second file is not taken');
    app.screenshot('safety-drop-unreadable');
    for (const [what, file] of [['a folder named x.csv', folder], ['an unreadable file', locked]]) {
      await takeGood();
      await dropOnArea(file, async () => (await app.errorLine(driver)) === READ_FAILED);
      assert.equal(await app.errorLine(driver), READ_FAILED, what);
    }

    await takeGood();
    const { shell } = processes();
    const rssBefore = rssKiB(shell);
    await dropOnArea(big, async () => (await app.errorLine(driver)) === '只支持 CSV 格式文件');
    assert.equal(await app.errorLine(driver), '只支持 CSV 格式文件');
    const growth = (rssKiB(shell) - rssBefore) / 1024;
    console.log(`shell memory growth for a dropped 2 GB .bin: ${growth.toFixed(1)} MB (goal < 50 MB)`);
    assert.ok(growth < 50, `grew by ${growth} MB`);
  });

  test('a FIFO or a 2 GB file chosen in the open dialog gets a clear error at once', async () => {
    const cases = [
      {
        name: 'FIFO', path: join(WORK, 'wallet.csv'), make: (path) => execFileSync('mkfifo', [path]),
        cause: 'not a regular file',
      },
      {
        name: '2 GB sparse file', path: join(WORK, 'huge.csv'),
        make: (path) => { writeFileSync(path, ''); truncateSync(path, 2 * 1024 ** 3); },
        cause: 'the file is larger than the limit of 1610612736 bytes (1.5 GiB)',
      },
    ];
    for (const c of cases) {
      c.make(c.path);
      const before = await app.errorLine(driver); // the previous case's error, if any
      await (await driver.findElement(By.css('.btn-change'))).click();
      await app.chooseInDialog(OPEN_TITLE, c.path);
      const start = Date.now();
      const message = await app.waitFor('the error line', async () => {
        const line = await app.errorLine(driver);
        return line.startsWith('读取文件失败') && line !== before ? line : '';
      }, 10000); // a liveness bound: a read that waits on the file never answers
      const ms = Date.now() - start;
      console.log(`${c.name} chosen: "${message}" ${ms} ms after the dialog closed`);
      assert.equal(message, `读取文件失败: 读取文件失败: ${c.cause}`); // the page adds its own prefix
      // The page still runs and the file area still takes the next file.
      assert.equal(await driver.executeScript('return document.readyState'), 'complete');
      assert.ok(await (await driver.findElement(By.css('.btn-change'))).isEnabled());
    }
  });

  test('saving over a file on a full file system keeps the old file whole', async () => {
    const target = join(FULL, 'keys.csv');
    writeFileSync(target, 'the old keys\n');
    try {
      execFileSync('dd', ['if=/dev/zero', `of=${join(FULL, 'filler')}`, 'bs=4096'], { stdio: 'ignore' });
    } catch { /* ends with "No space left on device" */ }
    await dropOnArea(join(WORK, 'good.csv'), async () => (await shownName()) === 'good.csv');
    await (await app.button(driver, '完成恢复')).click();
    await saveOver(target);
    await app.waitForIdle(driver);
    const message = await app.waitFor('the error line', () => app.errorLine(driver));
    app.screenshot('safety-save-full-disk');
    assert.equal(message, '保存文件失败: 保存文件失败: No space left on device (os error 28)'); // the page adds its own prefix
    assert.equal(readFileSync(target, 'utf8'), 'the old keys\n');
    assert.deepEqual(readdirSync(FULL).sort(), ['filler', 'keys.csv'], 'no temporary file is left');
  });

  test('the context menu offers only editing, and no key navigates or reloads', async () => {
    const again = await driver.findElements(By.xpath("//button[normalize-space(.)='重新开始']"));
    if (again.length === 1) await again[0].click();
    await app.waitForRoute(driver, '/');
    await (await app.button(driver, '开始恢复')).click();
    await app.waitForRoute(driver, '/shard1');
    const area = await driver.findElement(By.id('mnemonic'));
    await area.sendKeys('typed words');
    await driver.executeScript('arguments[0].select()', area);
    const editing = await contextMenuAt(area);
    assert.deepEqual(editing, ['Cut', 'Copy', 'Paste', 'Select All']);
    assert.deepEqual(await contextMenuAt(await driver.findElement(By.css('h1, h2, .step-info'))), [],
      'no menu where nothing can be edited');

    await driver.executeScript('document.activeElement.blur()');
    for (const key of ['F5', 'ctrl+r', 'ctrl+shift+r', 'alt+Left', 'alt+Right', 'BackSpace', 'XF86Back', 'XF86Reload']) {
      pressInWindow(key);
      await app.sleep(400);
      assert.equal(await driver.executeScript('return location.pathname'), '/shard1', key);
      assert.equal(await area.getAttribute('value'), 'typed words', `${key} kept the typed text`);
    }
  });

  test('a killed page process on step 2 brings back the start page', async () => {
    const area = await driver.findElement(By.id('mnemonic'));
    await area.clear();
    await area.sendKeys(readFileSync(join(FIXTURES, 'public-1', 'shares.txt'), 'utf8').split('\n')[0]);
    const next = await app.button(driver, '下一步');
    await app.waitFor('the mnemonic to be accepted', () => next.isEnabled());
    await next.click();
    await app.waitForRoute(driver, '/shard2');
    const { page } = processes();
    assert.ok(page, 'the page process is found');
    process.kill(Number(page), 'SIGKILL');
    // The WebDriver session ends with the page process; the new page is read
    // from the accessibility tree.
    const showsNotice = () => {
      try {
        execFileSync(join(here, 'a11y.py'), ['has-text', 'kestrune', RESTARTED], { timeout: 20000 });
        return true;
      } catch {
        return false;
      }
    };
    await app.waitFor('the start page with the restart line', showsNotice, 20000).catch((e) => {
      app.screenshot('safety-restart-failed');
      throw e;
    });
    app.screenshot('safety-restarted');
    assert.notEqual(processes().page, page, 'a new page process');
  });
});
