// The subtitle-like table in the real window, in two settings side by side:
// "page", the runtime's own test page (qelvo-benchviews), and "frame", the
// product's frame with the full theme, signed in as a guest, the table as the
// view of "字幕编辑 · 打轴/特效" (qelvo-benchframe).
//
// Keystroke to painted frame is timed in the page, for every keystroke: from
// its input event to the first frame painted after a batch that carries the
// field's value at or past that keystroke's input number (the runtime
// returns the value with the last input number it has seen). A keystroke
// overtaken by the next one is still timed, to the frame that shows both.
// Usage: node window_bench.mjs BENCHVIEWS BENCHFRAME ROWS...
// FRAMES="name=program ..." adds other builds of the frame program to the
// comparison; STYLES="name=file.css ..." adds the frame program with a style
// sheet added to the page; SHOTS=folder keeps screenshots of the whole
// display (sign-in screen, table before and after typing) of each frame
// setting at the first size.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../../tests/ui/package.json'));
const { By, until } = require('selenium-webdriver');
const { openProgram } = await import(path.join(here, '../../tests/ui/harness.mjs'));
const { fmt, load, median, percentile, typeTimed } = await import(path.join(here, 'keystroke_timing.mjs'));

const [benchViews, benchFrame, ...sizes] = process.argv.slice(2);
const keystrokes = 60;
const dir = mkdtempSync(path.join(tmpdir(), 'qelvo-window-bench-'));

const pairs = (text) => (text || '').split(/\s+/).filter(Boolean).map((p) => p.split('='));
const settings = [{ name: 'page', program: benchViews }, { name: 'frame', program: benchFrame, frame: true },
  ...pairs(process.env.FRAMES).map(([name, program]) => ({ name, program, frame: true })),
  ...pairs(process.env.STYLES).map(([name, file]) => ({ name, program: benchFrame, frame: true,
    style: readFileSync(file, 'utf8') }))];

function screenshot(setting, what) {
  if (!process.env.SHOTS) return;
  execFileSync('import', ['-window', 'root', path.join(process.env.SHOTS, `${setting.name}-${what}.png`)]);
}

async function openTable(setting, rows, timings, shots) {
  const data = mkdtempSync(path.join(dir, 'data-'));
  const env = { XDG_DATA_HOME: data, XDG_CONFIG_HOME: data, XDG_CACHE_HOME: data };
  const args = ['--rows', String(rows), '--timings', timings];
  if (!setting.frame) return openProgram(setting.program, ['--view', 'subtitle-table', ...args], env);
  const app = await openProgram(setting.program, args, env);
  if (setting.style) {
    await app.driver.executeScript('const s = document.createElement("style"); s.textContent = arguments[0]; '
      + 'document.head.append(s);', setting.style);
  }
  const guest = By.xpath('//button[normalize-space(.)="游客只读体验（无需账号）"]');
  await app.driver.wait(until.elementLocated(guest), 60000);
  if (shots) { await app.driver.sleep(1500); screenshot(setting, 'signin'); }
  // Clicked in the page: the one-time notice of the embedded server's
  // administrator password may cover the button.
  const click = 'arguments[0].click();';
  await app.driver.executeScript(click, await app.driver.findElement(guest));
  const entry = By.xpath('//button[contains(@class,"nav-item")][.//span[normalize-space(.)="字幕编辑 · 打轴/特效"]]');
  await app.driver.executeScript(click, await app.driver.wait(until.elementLocated(entry), 60000));
  return app;
}

async function run(setting, rows, shots) {
  const timings = path.join(dir, `timings-${setting.name}-${rows}.json`);
  const app = await openTable(setting, rows, timings, shots);
  const { driver } = app;
  let keys;
  try {
    await driver.wait(until.elementLocated(By.css('.sub-row')), 60000);
    const key = `L${Math.floor(rows / 2)}`;
    // Off-screen blocks of rows are built when they come near the screen.
    await driver.executeScript(`document.querySelectorAll('.sub-chunk')[${Math.floor(rows / 2 / 100)}].scrollIntoView();`);
    await driver.wait(until.elementLocated(By.css(`[data-line="${key}"]`)), 10000);
    await driver.executeScript(`const row = document.querySelector('[data-line="${key}"]');
      row.scrollIntoView({ block: 'center' }); row.querySelector('textarea').focus();`);
    // Typing starts once the page is idle: two frames in a row 50 ms apart at most.
    await driver.executeAsyncScript(`const done = arguments[0]; const from = performance.now();
      let last = from;
      const tick = (t) => { if (t - last < 50 || t - from > 20000) done(); else { last = t; requestAnimationFrame(tick); } };
      requestAnimationFrame(tick);`);
    if (shots && setting.frame) { await driver.sleep(1000); screenshot(setting, 'table'); }
    keys = await typeTimed(driver, keystrokes);
    if (shots && setting.frame) screenshot(setting, 'typed');
  } finally {
    await app.close();
  }
  let own = null;
  for (let i = 0; i < 100 && !own; i++) {
    try { own = JSON.parse(readFileSync(timings, 'utf8')); } catch { await new Promise((r) => setTimeout(r, 100)); }
  }
  return { keys, own };
}

console.log(`load average at start: ${load()}`);
for (const rows of sizes) {
  for (const setting of settings) {
    const { keys, own } = await run(setting, Number(rows), rows === sizes[0]);
    const k = keys.filter((x) => x.painted !== null).map((x) => x.painted);
    const old = own ? own.keystrokeMs : [];
    console.log(`rows=${rows} ${setting.name.padEnd(8)} keystrokeToPaint median=${fmt(median(k))}ms p90=${fmt(percentile(k, 0.9))}ms ` +
      `max=${fmt(Math.max(...k))}ms (n=${k.length} of ${keys.length} input events, ${keystrokes} keys sent)` +
      (own ? `; firstPaint=${fmt(own.firstPaintMs)}ms; the view's own count: median=${fmt(median(old))}ms n=${old.length}` : ''));
  }
}
console.log(`load average at end: ${load()}`);
