// The built pages have the shape the shell embeds.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { distDir } from './harness.mjs';

function listFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory()
      ? listFiles(join(dir, entry.name))
      : [relative(distDir, join(dir, entry.name))],
  );
}

test('dist holds index.html, one digest-named entry script, its lazily loaded chunks and one style sheet under /assets/, and the SVG icon', () => {
  const files = listFiles(distDir).sort();
  const lazy = files.filter((f) => f.startsWith('assets/lazy-'));
  const scripts = files.filter((f) => f.endsWith('.js') && !lazy.includes(f));
  const sheets = files.filter((f) => f.endsWith('.css'));
  assert.equal(scripts.length, 1, `entry scripts: ${scripts}`);
  assert.equal(sheets.length, 1, `style sheets: ${sheets}`);
  for (const asset of [...scripts, ...lazy, ...sheets])
    assert.match(asset, /^assets\/[\w-]+-[\w-]{8}\.(js|css)$/);
  assert.deepEqual(files, [...scripts, ...lazy, ...sheets, 'index.html', 'kestrune.svg'].sort());

  const html = readFileSync(join(distDir, 'index.html'), 'utf8');
  assert.match(html, new RegExp(`<script type="module"[^>]* src="/${scripts[0]}"`));
  assert.match(html, new RegExp(`<link rel="stylesheet"[^>]* href="/${sheets[0]}"`));
  assert.match(html, /<link rel="icon" type="image\/svg\+xml" href="\/kestrune\.svg"/);
  assert.doesNotMatch(html, /https?:\/\//, 'the entry page must not reach out to the network');
  // The lazily loaded chunks (the passphrase strength estimator) stay out of the first view.
  for (const chunk of lazy) assert.doesNotMatch(html, new RegExp(chunk));
  assert.match(readFileSync(join(distDir, 'kestrune.svg'), 'utf8'), /^<svg /);
});
