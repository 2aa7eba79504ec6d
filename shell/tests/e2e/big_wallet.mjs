// Pieces the tests that recover big wallets in the window share.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// Splits CSV text into its records, keeping quoted line breaks inside a record.
export function csvRecords(text) {
  const out = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '"') quoted = !quoted;
    else if (text[i] === '\n' && !quoted) {
      out.push(text.slice(start, i + 1));
      start = i + 1;
    }
  }
  if (start < text.length) out.push(text.slice(start));
  return out;
}

// The first processor this process may use (its affinity, not the machine's
// count): the application runs there alone, so its pool has one thread and a
// run lasts about as long on a laptop as on a machine with many cores.
export function firstAllowedProcessor() {
  const list = /^Cpus_allowed_list:\s*(\d+)/m.exec(readFileSync('/proc/self/status', 'utf8'));
  assert.ok(list, 'the processors this process may use');
  return Number(list[1]);
}
