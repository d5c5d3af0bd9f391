// The UI runtime in the real window, timed by the program itself on a
// monotonic clock: first paint of the subtitle table, and the time from a
// keystroke's input event to the frame that shows its patch.
// Usage: node window_bench.mjs PROGRAM ROWS...
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(path.dirname(new URL(import.meta.url).pathname), '../../tests/ui/package.json'));
const { Builder, Capabilities, By, until } = require('selenium-webdriver');

const [program, ...sizes] = process.argv.slice(2);
const keystrokes = 60;
const dir = mkdtempSync(path.join(tmpdir(), 'qelvo-window-bench-'));

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

async function run(rows, port) {
  const timings = path.join(dir, `timings-${rows}.json`);
  const webdriver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
  await new Promise((r) => setTimeout(r, 500));
  const caps = new Capabilities();
  caps.set('browserName', 'qelvo');
  caps.set('webkitgtk:browserOptions', {
    binary: program, args: ['--automation', '--view', 'subtitle-table', '--rows', String(rows), '--timings', timings],
  });
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
  try {
    await driver.wait(until.elementLocated(By.css('.sub-row')), 60000);
    const key = `L${Math.floor(rows / 2)}`;
    // Off-screen blocks of rows are built when they come near the screen.
    await driver.executeScript(`document.querySelectorAll('.sub-chunk')[${Math.floor(rows / 2 / 100)}].scrollIntoView();`);
    await driver.wait(until.elementLocated(By.css(`[data-line="${key}"]`)), 10000);
    await driver.executeScript(`const row = document.querySelector('[data-line="${key}"]');
      row.scrollIntoView({ block: 'center' }); row.querySelector('textarea').focus();`);
    const box = await driver.switchTo().activeElement();
    for (let i = 0; i < keystrokes; i++) {
      await box.sendKeys(i % 2 ? '啊' : 'a');
      await driver.sleep(40);
    }
  } finally {
    await driver.quit();
    webdriver.kill();
  }
  for (let i = 0; i < 100; i++) {
    try { return JSON.parse(readFileSync(timings, 'utf8')); } catch { await new Promise((r) => setTimeout(r, 100)); }
  }
  throw new Error('no timings written');
}

let port = 45000 + Math.floor(Math.random() * 1000);
for (const rows of sizes) {
  const t = await run(Number(rows), port++);
  const k = t.keystrokeMs;
  console.log(`rows=${t.rows} firstPaint=${t.firstPaintMs.toFixed(1)}ms viewCreatedToPaint=${t.createdToPaintMs.toFixed(1)}ms ` +
    `keystrokeToPaint median=${median(k).toFixed(2)}ms p90=${percentile(k, 0.9).toFixed(2)}ms max=${Math.max(...k).toFixed(2)}ms (n=${k.length})`);
}
