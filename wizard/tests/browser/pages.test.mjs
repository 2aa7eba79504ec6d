// The built wizard in headless Chromium, with a fake of the shell's command bridge.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { entropyToMnemonic } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english';
import { dropFiles, launchChromium, openWizard, serveDist, shoot, utf8 } from './harness.mjs';

const T = { timeout: 90_000 };
const WALLET = 'Wallet,EcdPk,EddPk,Chain,Address,Path\n';
const RECOVERED = 'wallet,chain,address,sk\n';

/** The 24 words of a valid mnemonic (checksum included) made from `start`. */
const sample = (start) =>
  entropyToMnemonic(
    Uint8Array.from({ length: 32 }, (_, i) => (start * 101 + i * 37 + 1) & 0xff),
    wordlist,
  ).split(' ');

let server;
let browser;
before(async () => {
  server = await serveDist();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

/** Waits until the element's text is exactly `text`. */
function waitText(page, selector, text) {
  return page.waitForFunction(
    ([s, t]) => document.querySelector(s)?.textContent === t,
    [selector, text],
    {
      timeout: 10_000,
    },
  );
}

const textOf = (page, selector) => page.locator(selector).first().textContent();
const style = (page, selector, property) =>
  page.evaluate(([s, p]) => getComputedStyle(document.querySelector(s))[p], [selector, property]);

/** Takes the context online; false when the machine itself reports no connection. */
async function goOnline(context, page) {
  await context.setOffline(false);
  return page.evaluate(() => navigator.onLine);
}

describe('welcome page', () => {
  test('shows the version badge and follows the browser connectivity both ways', T, async (t) => {
    const { context, page, calls, problems } = await openWizard(browser, server.url, {
      version: () => 'v0.1.3.1',
    });
    await waitText(page, '.btn-primary', '开始恢复');
    await waitText(page, '.version-badge', 'sdk: v0.1.3.1');
    assert.equal(await page.locator('.btn-primary').isEnabled(), true);
    assert.deepEqual(calls, [{ name: 'version', args: {} }]);

    // The style sheet is served and applied.
    assert.equal(await style(page, 'body', 'backgroundColor'), 'rgb(240, 242, 245)');
    assert.equal(await style(page, '.card', 'borderRadius'), '16px');
    assert.equal(await style(page, '.welcome-card', 'maxWidth'), '600px');
    assert.match(
      await style(page, '.btn-primary', 'backgroundImage'),
      /linear-gradient\(135deg, rgb\(102, 126, 234\).*rgb\(118, 75, 162\)/,
    );
    assert.equal(await style(page, '.version-badge', 'position'), 'absolute');
    await shoot(page, '01-welcome');

    if (!(await goOnline(context, page))) {
      t.skip('this machine reports no network connection, so the online state cannot be shown');
    } else {
      await waitText(page, '.btn-primary', '请先断开网络连接');
      assert.equal(await page.locator('.btn-primary').isDisabled(), true);
      assert.equal(
        await textOf(page, '.info-section .online-warning'),
        '⚠️ 网络连接警告检测到网络连接。此工具必须在离线环境下使用，请断开网络连接后再继续操作。',
      );
      assert.equal(await style(page, '.online-warning', 'borderTopColor'), 'rgb(255, 152, 0)');
      await shoot(page, '02-welcome-online');
      await context.setOffline(true);
      await waitText(page, '.btn-primary', '开始恢复');
      assert.equal(await page.locator('.online-warning').count(), 0);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('recovery', () => {
  test(
    'walks the whole recovery: three mnemonics, dialog, run, save, success, restart',
    T,
    async () => {
      let release;
      const gate = new Promise((resolve) => (release = resolve));
      const { context, page, calls, problems } = await openWizard(browser, server.url, {
        version: () => 'v0.1.3.1',
        select_key_file: () => ({ path: '/home/user/钱包备份/wallet.csv', content: WALLET }),
        recover_private_key: async () => {
          await gate;
          return { ok: true, data: RECOVERED, msg: '', log_msg: 'diagnostic' };
        },
        export_private_key: () => null,
        // As in the live image, saved on a stick: the success page adds its line.
        session_info: () => ({ liveImage: true, inMemory: false }),
      });
      await page.evaluate(() => (window.__sameDocument = true));
      // Step 2 is typed in capitals and lower-cased with the page's button.
      const typed = [
        `  ${sample(0).join(' ')}`,
        sample(3).join('\n'),
        `${sample(7).join('   ')}\n`,
      ];

      await page.click('text=开始恢复');
      for (const [i, text] of typed.entries()) {
        await page.waitForURL(`**/shard${i + 1}`);
        assert.equal(await page.inputValue('#mnemonic'), '');
        if (i === 0) {
          await page.locator('#mnemonic').pressSequentially('abandon ability');
          await waitText(page, '.error-message', '助记词必须为 24 个单词');
          await waitText(page, '.word-count', '2 / 24 个单词');
          assert.equal(await page.locator('text=下一步').isDisabled(), true);
          await shoot(page, '03-step1-typing');
        }
        if (i === 1) {
          await page.fill('#mnemonic', text.toUpperCase());
          await waitText(page, '.error-message', '助记词只能使用小写字母');
          assert.equal(await page.locator('text=下一步').isDisabled(), true);
          await shoot(page, '05-step2-capitals');
          await page.click('text=全部转为小写');
          assert.equal(await page.inputValue('#mnemonic'), text);
        } else {
          await page.fill('#mnemonic', text);
        }
        await waitText(page, '.word-count', '24 / 24 个单词');
        assert.equal(await page.locator('.error-message').count(), 0);
        await shoot(page, `0${4 + i}-step${i + 1}-filled`);
        await page.click('text=下一步');
      }

      await page.waitForURL('**/shard4');
      assert.equal(await page.locator('text=完成恢复').isDisabled(), true);
      await shoot(page, '07-step4-empty');
      await page.click('.upload-placeholder');
      await waitText(page, '.file-name', 'wallet.csv');
      assert.equal(await textOf(page, '.file-path-small'), '/home/user/钱包备份/wallet.csv');
      await shoot(page, '08-step4-file');

      await page.click('text=完成恢复');
      await page.locator('.input-section .loading-overlay').waitFor();
      await waitText(page, '.button-group .btn-primary', '处理中...');
      assert.equal(await textOf(page, '.loading-text'), '正在恢复私钥...');
      assert.equal(await style(page, '.spinner', 'animationDuration'), '0.8s');
      await shoot(page, '09-step4-running');
      release();

      await page.waitForURL('**/success');
      await waitText(page, '.success-title', '恢复成功');
      await waitText(page, '.safe-to-remove', '文件已写入并同步到U盘，现在可以安全拔出U盘。');
      await page.waitForTimeout(600); // let the icon grow to full size
      await shoot(page, '10-success');
      // The overlay's progress polls aside, the page's calls in order.
      assert.deepEqual(
        calls.slice(1).filter((c) => c.name !== 'recovery_progress'),
        [
          { name: 'select_key_file', args: {} },
          {
            name: 'recover_private_key',
            args: { shard1: typed[0], shard2: typed[1], shard3: typed[2], keyFile: WALLET },
          },
          { name: 'export_private_key', args: { content: RECOVERED, summary: true } },
          { name: 'session_info', args: {} },
        ],
      );
      assert.equal(
        await page
          .locator('body')
          .textContent()
          .then((t) => t.includes('diagnostic')),
        false,
      );

      await page.click('text=返回首页');
      await page.waitForURL(server.url + '/');
      await waitText(page, '.version-badge', 'sdk: v0.1.3.1');
      await page.click('text=开始恢复');
      await page.waitForURL('**/shard1');
      assert.equal(await page.inputValue('#mnemonic'), '');

      // One document all the way, and nothing left in the web view's storage.
      assert.deepEqual(
        await page.evaluate(async () => ({
          same: window.__sameDocument === true,
          local: localStorage.length,
          session: sessionStorage.length,
          cookie: document.cookie,
          databases: (await indexedDB.databases()).length,
        })),
        { same: true, local: 0, session: 0, cookie: '', databases: 0 },
      );
      assert.deepEqual(
        calls.map((c) => c.name).filter((n) => n === 'version'),
        ['version', 'version'],
      );
      assert.deepEqual(problems, []);
      await context.close();
    },
  );

  test('a core failure stays on step 4, its message in the error colour', T, async () => {
    const { context, page } = await openWizard(
      browser,
      server.url,
      {
        select_key_file: () => ({ path: '/tmp/wrong.csv', content: WALLET }),
        recover_private_key: () => ({
          ok: false,
          data: '',
          msg: '助记词校验失败',
          log_msg: 'checksum',
        }),
      },
      { path: '/shard4' },
    );
    // By keyboard: Tab reaches the file area, which shows its focus ring; Enter opens the dialog.
    // The step's code loads on demand: the area must be on the page before the key is sent.
    await page.locator('.upload-placeholder').waitFor();
    await page.keyboard.press('Tab');
    assert.equal(
      await page.evaluate(() => document.activeElement?.className),
      'upload-placeholder',
    );
    assert.equal(await style(page, '.upload-placeholder', 'outlineStyle'), 'solid');
    await shoot(page, '11-step4-file-area-focused');
    await page.keyboard.press('Enter');
    await waitText(page, '.file-name', 'wrong.csv');

    await page.click('text=完成恢复');
    await waitText(page, '.error-message', '助记词校验失败');
    assert.equal(await page.locator('.loading-overlay').count(), 0);
    assert.equal(await style(page, '.error-message', 'color'), 'rgb(211, 47, 47)');
    await shoot(page, '11-step4-core-failure');
    await context.close();
  });

  test(
    'dropping: first file only, ".CSV" accepted, byte order mark dropped, other endings refused',
    T,
    async () => {
      const { context, page, calls } = await openWizard(
        browser,
        server.url,
        { recover_private_key: () => ({ ok: false, data: '', msg: 'stopped here', log_msg: '' }) },
        { path: '/shard4' },
      );
      const area = '.file-upload-area';
      assert.equal(await dropFiles(page, area, [], 'dragover'), true);
      await waitText(page, '.upload-text', '松开鼠标上传');
      assert.equal(await page.locator('.upload-placeholder.dragging').count(), 1);
      await shoot(page, '12-step4-dragging');

      await dropFiles(page, area, [
        { name: 'WALLET.CSV', bytes: utf8(WALLET, { bom: true }) },
        { name: 'second.csv', bytes: utf8('other') },
      ]);
      await waitText(page, '.file-name', 'WALLET.CSV');
      assert.equal(await textOf(page, '.file-path-small'), 'WALLET.CSV');
      assert.equal(await page.locator('.upload-placeholder').count(), 0);

      await dropFiles(page, area, [{ name: 'wallet.txt', bytes: utf8(WALLET) }]);
      await waitText(page, '.error-message', '只支持 CSV 格式文件');
      assert.equal(await textOf(page, '.file-name'), 'WALLET.CSV');
      await shoot(page, '13-step4-refused');

      await page.click('text=完成恢复');
      await waitText(page, '.error-message', 'stopped here');
      assert.equal(calls.at(-1).args.keyFile, WALLET);
      await context.close();
    },
  );

  test(
    'while online the step pages block input, and going offline restores it intact',
    T,
    async (t) => {
      const { context, page } = await openWizard(browser, server.url, {}, { path: '/shard2' });
      const text = sample(11).join(' ');
      await page.fill('#mnemonic', text);
      if (!(await goOnline(context, page))) {
        t.skip('this machine reports no network connection, so the online state cannot be shown');
        await context.close();
        return;
      }
      await page.locator('.online-warning').waitFor();
      assert.equal(await page.locator('#mnemonic').isDisabled(), true);
      assert.equal(await style(page, '#mnemonic', 'opacity'), '0.6');
      assert.equal(await page.locator('text=下一步').isDisabled(), true);
      await shoot(page, '14-step2-online');
      await context.setOffline(true);
      await page.waitForFunction(() => !document.querySelector('#mnemonic').disabled);
      assert.equal(await page.inputValue('#mnemonic'), text);
      assert.equal(await page.locator('text=下一步').isEnabled(), true);

      await context.setOffline(false);
      await page.goto(server.url + '/shard4');
      await page.locator('.online-warning').waitFor();
      assert.equal(await style(page, '.file-upload-area', 'pointerEvents'), 'none');
      assert.equal(await style(page, '.file-upload-area', 'opacity'), '0.6');
      await dropFiles(page, '.file-upload-area', [{ name: 'wallet.csv', bytes: utf8(WALLET) }]);
      await page.waitForTimeout(100);
      assert.equal(await page.locator('.file-selected').count(), 0);
      await shoot(page, '15-step4-online');
      await context.close();
    },
  );
});
