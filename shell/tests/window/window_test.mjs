// Window test: drives the application window through WebDriver, with xdotool
// for what a user does outside the page (drags from another application,
// file dialogs). Run by scripts/test-window.sh inside a private network and
// process namespace; see that script for the environment.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import {
  chmodSync, chownSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';
import { Key } from '../harness/window_driver.mjs';

const APP = app.env('KESTRUNE_APP');                 // the automation build
const DRAG_SOURCE = app.env('KESTRUNE_DRAG_SOURCE'); // helper X client offering a file drag
const WORK = app.env('KESTRUNE_WORK');               // scratch folder for files
const OPENED_LOG = app.env('KESTRUNE_OPENED_LOG');   // the stub default handler appends URLs here
const PORT = 4444;
const { sleep, waitFor, xdotool } = app;

let session;
let driver;
let entryUrl;

const invoke = (name, args) => app.invoke(driver, name, args);

// Records the page's drag events at the window, before the page's own
// handlers, and accepts drops or not. The page's own handlers are kept out so
// that the result does not depend on which pages are embedded.
function watchDrops(accept) {
  return driver.executeScript(
    `const accept = arguments[0];
     window.__drops = { events: [], files: [] };
     for (const type of ['dragstart', 'dragenter', 'dragover', 'dragleave', 'drop']) {
       window.addEventListener(type, (e) => {
         e.stopImmediatePropagation();
         window.__drops.events.push(type);
         if (accept && (type === 'dragover' || type === 'drop')) e.preventDefault();
         if (type === 'drop') {
           for (const f of e.dataTransfer.files) {
             f.arrayBuffer().then((b) => window.__drops.files.push(
               { name: f.name, type: f.type, bytes: Array.from(new Uint8Array(b)) }));
           }
         }
       }, true);
     }`, accept);
}

// Drags `file` onto (x, y) until `seen` holds for the recorded drag events;
// the drag is simulated input from another X client, so it gets a second try.
// Returns what the page recorded.
async function dragUntil(file, x, y, seen) {
  let drops;
  for (let attempt = 0; attempt < 2; attempt++) {
    await app.dragFileOnto(DRAG_SOURCE, file, x, y, 1500);
    drops = await waitFor('the drag', async () => {
      const d = await driver.executeScript('return window.__drops');
      return seen(d) ? d : null;
    }, 3000).catch(() => null);
    if (drops) return drops;
  }
  return driver.executeScript('return window.__drops');
}

function openedUrls() {
  return existsSync(OPENED_LOG) ? readFileSync(OPENED_LOG, 'utf8').split('\n').filter(Boolean) : [];
}

describe('application window', () => {
  before(async () => {
    session = await app.startApp(APP, PORT, { pageLoad: 3000, script: 30000 });
    driver = session.driver;
    entryUrl = await driver.getCurrentUrl();
  });

  after(() => session?.quit());

  test('the window is titled, 700 × 800, resizable and offline', async () => {
    assert.equal(entryUrl, 'app://kestrune/');
    const ids = xdotool('search', '--onlyvisible', '--name', 'Kestrune').split('\n');
    assert.equal(ids.length, 1, 'one window');
    assert.equal(xdotool('getwindowname', ids[0]), app.TITLE);
    assert.deepEqual(await driver.executeScript('return [innerWidth, innerHeight]'), [700, 800]);
    assert.equal(await driver.executeScript('return navigator.onLine'), false);
    app.screenshot('window');
    await driver.manage().window().setRect({ width: 900, height: 640 });
    await waitFor('the resize', async () =>
      JSON.stringify(await driver.executeScript('return [innerWidth, innerHeight]')) === '[900,640]');
    await driver.manage().window().setRect({ width: 700, height: 800 });
  });

  test('a page calls the commands', async () => {
    const [ok, version] = await invoke('version');
    assert.equal(ok, true);
    assert.equal(typeof version, 'string');
    assert.notEqual(version, '');
    assert.deepEqual(await invoke('recover_private_key', { shard1: ' ', shard2: 'a', shard3: 'b', keyFile: 'c' }),
      [false, '所有分片都不能为空']);
    assert.deepEqual(await invoke('recover_private_key', { shard1: 'a', shard2: 'b', shard3: 'c', keyFile: 'd' }).then(
      ([done, v]) => [done, Object.keys(v)]), [true, ['ok', 'data', 'msg', 'log_msg']]);
    assert.deepEqual(await invoke('no_such_command'), [false, 'command `no_such_command` not found']);
  });

  test('the embedded files are served, and routes survive a reload', async () => {
    const title = await driver.getTitle();
    const scripts = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const urls = [...document.querySelectorAll('script[src]')].map((s) => s.src);
       Promise.all(urls.map((u) => fetch(u).then((r) => r.text()).then((t) => t.length)))
         .then((sizes) => fetch('/no-such-file.js').then(
           (r) => done({ sizes, missing: r.status }), () => done({ sizes, missing: 'refused' })));`);
    assert.ok(scripts.sizes.length > 0, 'the entry page loads scripts');
    for (const size of scripts.sizes) assert.ok(size > 0);
    assert.equal(scripts.missing, 'refused');
    await driver.get('app://kestrune/shard2');
    assert.equal(await driver.getCurrentUrl(), 'app://kestrune/shard2');
    assert.equal(await driver.getTitle(), title);
    assert.equal((await invoke('version'))[0], true);
    await driver.get(entryUrl);
  });

  test('pages that are not the embedded ones never run', async () => {
    // The window does not go elsewhere, whoever asks (a refused load ends
    // in the WebDriver's page-load timeout).
    await driver.manage().setTimeouts({ pageLoad: 1000 });
    for (const url of ['data:text/html,<p>x</p>', 'about:blank', 'https://example.com/']) {
      await driver.get(url).catch(() => {});
      assert.equal(await driver.getCurrentUrl(), entryUrl, url);
    }
    await driver.manage().setTimeouts({ pageLoad: 3000 });
    // A data: frame that would run a command is never loaded: the frame
    // stays on its initial empty document, which is readable from the page.
    const result = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const heard = [];
       addEventListener('message', (e) => heard.push(String(e.data)));
       const frame = document.createElement('iframe');
       frame.src = 'data:text/html,<script>window.webkit.messageHandlers.kestrune.postMessage(' +
         'JSON.stringify({cmd:"version",args:{}})).then((v) => parent.postMessage("ran " + v, "*"),' +
         '(e) => parent.postMessage("refused " + e.message, "*"))<' + '/script>';
       document.body.append(frame);
       setTimeout(() => done([heard, frame.contentDocument !== null, frame.contentWindow.location.href]), 1500);`);
    assert.deepEqual(result, [[], true, 'about:blank']);
  });

  test('a file dropped on the window reaches the page as a drop with the file', async () => {
    const bytes = Buffer.from('wallet,chain\n钱包,ETH\r\n', 'utf8');
    const file = join(WORK, 'dropped wallet.csv');
    writeFileSync(file, bytes);
    await watchDrops(true);
    const drops = await dragUntil(file, 350, 400, (d) => d.files.length > 0);
    assert.equal(drops.files.length, 1, `events seen: ${drops.events.join(' ')}`);
    // The shell's sequence at the drop point; the web view's own dragleave for
    // the ended drag may come before or after it.
    const last = drops.events.slice(drops.events.lastIndexOf('dragenter'));
    assert.deepEqual(last.filter((e) => e !== 'dragleave'), ['dragenter', 'dragover', 'drop']);
    assert.deepEqual(drops.files, [{ name: 'dropped wallet.csv', type: 'text/csv', bytes: Array.from(bytes) }]);
    assert.equal(await driver.getCurrentUrl(), entryUrl);
  });

  test('a drop the page does not accept goes nowhere', async () => {
    const file = join(WORK, 'ignored.csv');
    writeFileSync(file, 'x');
    await driver.navigate().refresh();
    await watchDrops(false);
    const drops = await dragUntil(file, 300, 300, (d) => d.events.includes('dragover'));
    assert.ok(drops.events.includes('dragover'), 'the page saw the drag');
    assert.ok(!drops.events.includes('drop'), 'no drop without an accepting dragover');
    assert.equal(await driver.getCurrentUrl(), entryUrl);
  });

  test('a drag that starts inside the window is refused', async () => {
    await driver.navigate().refresh();
    await watchDrops(false);
    await driver.executeScript(
      `const a = document.createElement('a');
       a.href = 'app://kestrune/dragged-link';
       a.textContent = 'drag me';
       a.style = 'position:fixed;top:20px;left:20px;z-index:2147483647;font-size:40px;background:#fff';
       document.body.append(a);`);
    xdotool('mousemove', '60', '45');
    await sleep(150);
    xdotool('mousedown', '1');
    for (const [x, y] of [[70, 60], [120, 120], [250, 300], [300, 400], [302, 402]]) {
      await sleep(150);
      xdotool('mousemove', String(x), String(y));
    }
    await sleep(150);
    xdotool('mouseup', '1');
    await sleep(1000);
    assert.equal(await driver.getCurrentUrl(), entryUrl);
    const events = await driver.executeScript('return window.__drops.events');
    assert.deepEqual(events, ['dragstart'], 'the drag started and reached no drop target');
  });

  test('outside links go to the system opener and the window stays', async () => {
    await driver.executeScript(
      `const bar = document.createElement('div');
       bar.style = 'position:fixed;top:0;left:0;z-index:2147483647;background:#fff;padding:8px';
       bar.innerHTML = '<a id="ftp" target="_blank" href="ftp://example.com/f">ftp</a> ' +
         '<a id="plain" href="https://example.com/plain">plain</a> ' +
         '<a id="blank" target="_blank" href="https://example.com/blank?q=1">blank</a> ' +
         '<a id="ctrl" href="https://example.com/ctrl">ctrl</a>';
       document.body.append(bar);`);
    const handles = await driver.getAllWindowHandles();
    await driver.findElement({ id: 'ftp' }).click();
    await driver.findElement({ id: 'plain' }).click();
    await sleep(500);
    await driver.findElement({ id: 'blank' }).click();
    await driver.actions().keyDown(Key.CONTROL).click(await driver.findElement({ id: 'ctrl' }))
      .keyUp(Key.CONTROL).perform();
    await waitFor('the opener', () => openedUrls().length >= 2);
    await sleep(500);
    assert.deepEqual(openedUrls(), ['https://example.com/blank?q=1', 'https://example.com/ctrl']);
    assert.equal(await driver.getCurrentUrl(), entryUrl);
    assert.deepEqual(await driver.getAllWindowHandles(), handles);
  });

  test('the open dialog reads the chosen file, or answers CANCELLED', async () => {
    const bytes = '\ufeffwallet,chain\n钱包,TRX\n';
    const file = join(WORK, 'picked.csv');
    writeFileSync(file, bytes);

    let answer = invoke('select_key_file');
    await app.cancelDialog('选择钱包数据文件');
    assert.deepEqual(await answer, [false, 'CANCELLED']);

    answer = invoke('select_key_file');
    await app.chooseInDialog('选择钱包数据文件', file);
    const [ok, selected] = await answer;
    assert.equal(ok, true);
    assert.deepEqual(Object.keys(selected), ['path', 'content']);
    assert.deepEqual(selected, { path: file, content: bytes });
  });

  test('the save dialog writes the content, or answers CANCELLED', async () => {
    const target = join(WORK, 'saved-keys');
    let answer = invoke('export_private_key', { content: 'x' });
    await app.cancelDialog('保存文件');
    assert.deepEqual(await answer, [false, 'CANCELLED']);
    assert.equal(existsSync(target), false);

    answer = invoke('export_private_key', { content: 'wallet,chain,address,key\n中,ETH,0x1,0x2\n' });
    await app.chooseInDialog('保存文件', target);
    assert.deepEqual(await answer, [true, null]);
    assert.equal(readFileSync(target, 'utf8'), 'wallet,chain,address,key\n中,ETH,0x1,0x2\n');
  });

  test('the signing dialogs: a batch and a key file chosen, practice names proposed', async () => {
    const batch = join(WORK, 'unsigned.jsonl');
    writeFileSync(batch, '{"chain":"evm"}\n\n{"chain":"tron"}\n');
    let answer = invoke('select_sign_batch', { practice: true });
    await app.chooseInDialog(app.DIALOG_TITLES.signBatch, batch);
    assert.deepEqual(await answer, [
      true,
      { path: batch, fileName: 'unsigned.jsonl', content: '{"chain":"evm"}\n\n{"chain":"tron"}\n', lines: 2 },
    ]);

    const sealed = join(WORK, 'keys.csv.age');
    writeFileSync(sealed, 'age-encryption.org/v1\n-> scrypt x 18\n');
    answer = invoke('select_recovered_key_file');
    await app.chooseInDialog(app.DIALOG_TITLES.keyFile, sealed);
    assert.deepEqual(await answer, [true, { path: sealed, fileName: 'keys.csv.age', encrypted: true }]);

    const target = join(WORK, 'practice-keys.csv');
    answer = invoke('export_private_key', { content: 'x', practice: true });
    assert.equal(await app.proposedNameInDialog(app.DIALOG_TITLES.save), 'practice-recovered_data.csv');
    await app.chooseInDialog(app.DIALOG_TITLES.save, target);
    assert.deepEqual(await answer, [true, null]);
    assert.equal(readFileSync(target, 'utf8'), 'x');
  });
});

// The window run by an ordinary user: another process of that user can
// neither attach to it nor read its memory, and no core file can be made.
describe('the window as an ordinary user', () => {
  const NOBODY = 65534;
  const asNobody = ['--reuid=65534', '--regid=65534', '--clear-groups', '--'];
  let child;

  after(() => child?.kill('SIGKILL'));

  test('is not dumpable, cannot be traced and makes no core file', async () => {
    const base = mkdtempSync(join(tmpdir(), 'kestrune-nobody-'));
    chmodSync(base, 0o755);
    const dirs = {};
    for (const name of ['HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME',
      'XDG_RUNTIME_DIR']) {
      dirs[name] = join(base, name.toLowerCase());
      mkdirSync(dirs[name], { mode: 0o700 });
      chownSync(dirs[name], NOBODY, NOBODY);
    }
    // Core files allowed for the user (ulimit -c unlimited), as a shell may set.
    child = spawn('prlimit', ['--core=unlimited', 'setpriv', ...asNobody, APP], {
      cwd: dirs.HOME,
      stdio: 'ignore',
      env: { PATH: process.env.PATH, DISPLAY: process.env.DISPLAY, NO_AT_BRIDGE: '1',
        DBUS_SESSION_BUS_ADDRESS: 'disabled:', ...dirs },
    });
    const pid = child.pid;  // prlimit and setpriv exec the application in place
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    await waitFor('the window of the ordinary user', async () => {
      try {
        return xdotool('search', '--onlyvisible', '--pid', String(pid)) !== '';
      } catch {
        return false;
      }
    }, 20000);

    // strace attaches with ptrace; on success it would trace until the time limit.
    let attach;
    try {
      execFileSync('setpriv', [...asNobody, 'strace', '-qq', '-e', 'trace=none', '-p', String(pid)],
        { timeout: 3000, stdio: ['ignore', 'ignore', 'pipe'] });
      attach = 'attached';
    } catch (e) {
      attach = /Operation not permitted/.test(String(e.stderr)) ? 'EPERM' : 'attached';
    }
    const limits = readFileSync(`/proc/${pid}/limits`, 'utf8');
    const seen = {
      'runs as the ordinary user': readFileSync(`/proc/${pid}/status`, 'utf8').match(/^Uid:\s+(\d+)/m)[1],
      '/proc/PID/mem belongs to root': statSync(`/proc/${pid}/mem`).uid,
      '/proc/PID/status belongs to root': statSync(`/proc/${pid}/status`).uid,
      'ptrace attach by the same user: EPERM': attach,
      'core file size 0, soft and hard': limits.match(/^Max core file size\s+(\S+)\s+(\S+)/m).slice(1).join(' '),
    };
    // SIGQUIT asks for a core file: none is written where the process runs.
    child.kill('SIGQUIT');
    seen['SIGQUIT ends it'] = (await exited).signal;
    child = null;
    seen['no core file in its folder'] = readdirSync(dirs.HOME).filter((f) => f.startsWith('core'));
    assert.deepEqual(seen, {
      'runs as the ordinary user': String(NOBODY),
      '/proc/PID/mem belongs to root': 0,
      '/proc/PID/status belongs to root': 0,
      'ptrace attach by the same user: EPERM': 'EPERM',
      'core file size 0, soft and hard': '0 0',
      'SIGQUIT ends it': 'SIGQUIT',
      'no core file in its folder': [],
    });
  });
});
