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

test('dist holds index.html, one digest-named script and style sheet under /assets/, and the SVG icon', () => {
  const files = listFiles(distDir).sort();
  const scripts = files.filter((f) => f.endsWith('.js'));
  const sheets = files.filter((f) => f.endsWith('.css'));
  assert.equal(scripts.length, 1, `scripts: ${scripts}`);
  assert.equal(sheets.length, 1, `style sheets: ${sheets}`);
  for (const asset of [...scripts, ...sheets])
    assert.match(asset, /^assets\/[\w-]+-[\w-]{8}\.(js|css)$/);
  assert.deepEqual(
    files,
    [
      'assets/' + scripts[0].slice(7),
      'assets/' + sheets[0].slice(7),
      'index.html',
      'kestrune.svg',
    ].sort(),
  );

  const html = readFileSync(join(distDir, 'index.html'), 'utf8');
  assert.match(html, new RegExp(`<script type="module"[^>]* src="/${scripts[0]}"`));
  assert.match(html, new RegExp(`<link rel="stylesheet"[^>]* href="/${sheets[0]}"`));
  assert.match(html, /<link rel="icon" type="image\/svg\+xml" href="\/kestrune\.svg"/);
  assert.doesNotMatch(html, /https?:\/\//, 'the entry page must not reach out to the network');
  assert.match(readFileSync(join(distDir, 'kestrune.svg'), 'utf8'), /^<svg /);
});
