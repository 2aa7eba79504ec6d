// Shared pieces of the page tests: a static server for the built pages, headless
// Chromium, and a fake of the shell's command bridge answered from the test.
import { createReadStream, existsSync, mkdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = fileURLToPath(new URL('.', import.meta.url));

/** The built pages under test: $WIZARD_DIST, else wizard/dist. */
export const distDir = resolve(process.env.WIZARD_DIST ?? join(here, '..', '..', 'dist'));

/** Where screenshots go: $WIZARD_SCREENSHOTS, else a folder in the temporary directory. */
export const shotDir = resolve(
  process.env.WIZARD_SCREENSHOTS ?? join(tmpdir(), 'kestrune-wizard-screenshots'),
);

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

/**
 * Serves `root` on 127.0.0.1 (a free port); any path that is not a file gets
 * index.html, as the wizard's routes need. Resolves with { url, close }.
 */
export function serveDist(root = distDir) {
  if (!existsSync(join(root, 'index.html'))) throw new Error(`no built pages in ${root}`);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile())
      file = join(root, 'index.html');
    res.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    createReadStream(file).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      ok({
        url: `http://127.0.0.1:${port}`,
        close: () =>
          new Promise((done) => {
            server.closeAllConnections?.();
            server.close(() => done());
          }),
      });
    });
  });
}

/** Debian's Chromium, headless, with the flags that work on this machine. */
export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
    ],
    timeout: 60_000,
  });
}

/**
 * Opens the wizard at `path` in a fresh 700 × 800 context whose window.__kestrune
 * answers each command with handlers[name](args): a returned value resolves the call,
 * a thrown Error rejects it with an Error of the same message, as the shell does.
 * The page is then taken offline (offline emulation would also block loading it).
 * `beforeLoad(page)` runs before the page is loaded. Returns { context, page, calls,
 * problems }: every command call, and every uncaught page error.
 */
export async function openWizard(
  browser,
  baseUrl,
  handlers,
  { path = '/', offline = true, beforeLoad } = {},
) {
  const context = await browser.newContext({
    viewport: { width: 700, height: 800 },
    deviceScaleFactor: 1,
  });
  const calls = [];
  await context.exposeBinding('__fakeShell', async (_source, name, args) => {
    calls.push({ name, args });
    const handler = handlers[name];
    if (!handler) return { error: `unknown command ${name}` };
    try {
      return { value: (await handler(args)) ?? null };
    } catch (err) {
      return { error: err instanceof Error ? err.message : String(err) };
    }
  });
  await context.addInitScript(() => {
    window.__kestrune = {
      invoke: async (name, args) => {
        const answer = await window.__fakeShell(name, args);
        if ('error' in answer) throw new Error(answer.error);
        return answer.value;
      },
    };
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (err) => problems.push(err.message));
  await beforeLoad?.(page);
  await page.goto(baseUrl + path);
  if (offline) await context.setOffline(true);
  return { context, page, calls, problems };
}

/** Saves a full-page screenshot as <name>.png in shotDir. */
export async function shoot(page, name) {
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({
    path: join(shotDir, `${name}.png`),
    fullPage: true,
    animations: 'disabled',
  });
}

/**
 * Dispatches a drop (or dragover) of in-page files on `selector`; each file is
 * { name, bytes: number[] }. Resolves with whether the event's default was prevented.
 */
export function dropFiles(page, selector, files, type = 'drop') {
  return page.evaluate(
    ({ selector, files, type }) => {
      const transfer = new DataTransfer();
      for (const f of files) transfer.items.add(new File([new Uint8Array(f.bytes)], f.name));
      const event = new DragEvent(type, {
        bubbles: true,
        cancelable: true,
        dataTransfer: transfer,
      });
      document.querySelector(selector).dispatchEvent(event);
      return event.defaultPrevented;
    },
    { selector, files, type },
  );
}

/** UTF-8 bytes of `text`, optionally after a byte order mark. */
export function utf8(text, { bom = false } = {}) {
  return [...(bom ? [0xef, 0xbb, 0xbf] : []), ...Buffer.from(text, 'utf8')];
}
