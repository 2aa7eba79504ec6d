// Prints the shell's figures: executable sizes, time from start to the first
// paint, and the resident memory of the application's processes. Run by
// measure.sh under a virtual X server, offline.
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createSession, sleep } from '../tests/harness/window_driver.mjs';

const [product, automation, core] = process.argv.slice(2);
const RUNS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;
const mib = (n) => `${(n / 1024 / 1024).toFixed(1)} MiB`;

// Wall-clock time (ms since the epoch) at which process `pid` started.
function startedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const bootMs = Date.now() - uptime * 1000;
  return bootMs + (ticks / 100) * 1000;  // USER_HZ is 100 on Linux
}

// The process and all its descendants.
function tree(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* gone */ }
  }
  const out = [];
  const walk = (p) => { out.push(p); for (const c of children.get(p) ?? []) walk(c); };
  walk(pid);
  return out;
}

function memory(pids) {
  const rows = pids.map((pid) => {
    const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (f) => Number(rollup.match(new RegExp(`^${f}:\\s+(\\d+) kB`, 'm'))[1]) * 1024;
    return { name, rss: field('Rss'), pss: field('Pss') };
  });
  return rows;
}

// The size of `file` once stripped of symbols and debug information.
function strippedSize(file) {
  const out = join(tmpdir(), 'stripped');
  execFileSync('strip', ['-o', out, file]);
  return statSync(out).size;
}

console.log('== Sizes');
console.log(`kestrune-recovery: ${kib(statSync(product).size)} (stripped ${kib(strippedSize(product))})`);
console.log(`libkestrune_core.so: ${kib(statSync(core).size)} (stripped ${kib(strippedSize(core))})`);

console.log(`\n== Product: start to window shown, and memory 5 s after start (median of ${RUNS})`);
const shown = [];
let lastMemory;
for (let i = 0; i < RUNS; i++) {
  const t0 = Date.now();
  const app = spawn(product, [], { stdio: 'ignore' });
  execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', 'Kestrune'], { timeout: 20000 });
  shown.push(Date.now() - t0);
  await sleep(5000 - (Date.now() - t0));
  lastMemory = memory(tree(app.pid));
  app.kill();
  await new Promise((r) => app.once('exit', r));
  await sleep(500);
}
console.log(`window shown after ${median(shown)} ms`);
for (const r of lastMemory) console.log(`  ${r.name.padEnd(18)} RSS ${mib(r.rss)}  PSS ${mib(r.pss)}`);
const sum = (k) => lastMemory.reduce((a, r) => a + r[k], 0);
console.log(`  ${'all processes'.padEnd(18)} RSS ${mib(sum('rss'))}  PSS ${mib(sum('pss'))}`);

console.log(`\n== Start to first contentful paint of the entry page (automation build, median of ${RUNS})`);
const driverProcess = spawn('WebKitWebDriver', ['--port=4445'], { stdio: 'ignore' });
await sleep(1000);
const paints = [];
for (let i = 0; i < RUNS; i++) {
  const driver = await createSession('http://127.0.0.1:4445', automation);
  let fcp;
  for (let tries = 0; tries < 50 && !fcp; tries++) {
    fcp = await driver.executeScript(
      `const p = performance.getEntriesByName('first-contentful-paint')[0];
       return p ? performance.timeOrigin + p.startTime : null;`);
    if (!fcp) await sleep(100);
  }
  const pid = Number(execFileSync('pgrep', ['-n', '-f', `^${automation}`]).toString().trim());
  paints.push(fcp - startedAt(pid));
  await driver.quit();
  await sleep(500);
}
driverProcess.kill();
console.log(`first contentful paint ${Math.round(median(paints))} ms after the process started ` +
  `(runs: ${paints.map(Math.round).join(', ')})`);
