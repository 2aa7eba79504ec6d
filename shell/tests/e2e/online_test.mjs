// While the machine reports a network connection the start page refuses to
// begin. Run by in_namespace.sh (phase "online") where the system has a
// default route; see scripts/test-e2e.sh.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import * as app from '../harness/window_driver.mjs';

let session;
before(async () => {
  session = await app.startApp(app.env('KESTRUNE_APP'), 4446);
});
after(() => session?.quit());

test('online, the start button is disabled and says so', async () => {
  const { driver } = session;
  await app.waitForRoute(driver, '/');
  assert.equal(await driver.executeScript('return navigator.onLine'), true, 'the window sees the network');
  const start = await app.waitFor('the blocked start button', async () => {
    const buttons = await driver.findElements({ css: '.btn-primary' });
    return buttons.length === 1 && (await buttons[0].getText()) === '请先断开网络连接' ? buttons[0] : null;
  });
  assert.equal(await start.isEnabled(), false);
  app.screenshot('online-welcome');
});
