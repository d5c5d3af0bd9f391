// The subtitle editor in the product program, full theme, signed in with the
// edit right against a qelvo-server on loopback, per document size:
// - import: from the click on "解析导入" (the pasted document of N bilingual
//   lines already in the box) to the first frame painted with the new table;
// - open: from the click on the editor's navigation entry to the first frame
//   painted with rows;
// - keystroke to painted frame in a row's text box in the middle of the
//   document, timed in the page (keystroke_timing.mjs), and its steps.
// The engine's floor (floor.mjs) runs first, in the same run, and each
// size's keystroke figures are also printed as ratios to it.
// Usage: node editor_bench.mjs QELVO QELVO_SERVER ROWS...
// STYLE=file.css adds a style sheet to the page, to see what the theme costs.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../../tests/ui/package.json'));
const { By, until } = require('selenium-webdriver');

const [app, server, ...sizes] = process.argv.slice(2);
process.env.QELVO_APP = app;
process.env.QELVO_SERVER = server;
const { adminPassword, openApp, signIn, startServer } = await import(path.join(here, '../../tests/ui/app.mjs'));
const { breakdown, fmt, load, median, percentile, typeTimed } = await import(path.join(here, 'keystroke_timing.mjs'));
const { floor, floorLines, ratios, typedLine } = await import(path.join(here, 'floor.mjs'));
const { srtOf } = await import(path.join(here, 'bench_document.mjs'));

const keystrokes = 60;

// Clicks the element at XPath `target` in the page and reports the time to
// the first frame painted with a row in the table (and, when given, the count `count`).
const clickToPaint = `const [target, count, done] = arguments;
  const at = performance.now();
  document.evaluate(target, document, null, 9, null).singleNodeValue.click();
  const ready = () => !!document.querySelector(".line-row")
    && (!count || document.querySelector(".line-count")?.textContent === count);
  const check = () => { if (ready()) setTimeout(() => done(performance.now() - at), 0); else requestAnimationFrame(check); };
  requestAnimationFrame(check);`;
const nav = (label) => `//button[contains(@class,"nav-item")][.//span[normalize-space(.)="${label}"]]`;

async function run(rows) {
  const srv = await startServer();
  const data = mkdtempSync(path.join(tmpdir(), 'qelvo-editor-bench-'));
  const { driver, close } = await openApp({ server: srv, data, args: ['--trace-batches'] });
  try {
    if (process.env.STYLE) {
      await driver.executeScript('const s = document.createElement("style"); s.textContent = arguments[0]; '
        + 'document.head.append(s);', readFileSync(process.env.STYLE, 'utf8'));
    }
    await signIn(driver, 'admin', adminPassword);
    await driver.wait(until.elementLocated(By.css('.app-layout')), 60000);
    await driver.findElement(By.xpath(nav('字幕编辑 · 打轴/特效'))).click();
    await driver.wait(until.elementLocated(By.css('.paste-box')), 60000);
    await driver.executeScript('const b = document.querySelector(".paste-box"); b.value = arguments[0]; '
      + 'b.dispatchEvent(new Event("input", { bubbles: true }))', srtOf(rows));
    await driver.sleep(1000);
    const importMs = await driver.executeAsyncScript(clickToPaint, '//button[normalize-space(.)="解析导入"]', `${rows} 条`);
    await driver.sleep(1500);
    await driver.findElement(By.xpath(nav('更新日志'))).click();
    await driver.wait(until.elementLocated(By.css('.changelog')), 60000);
    await driver.sleep(1000);
    const openMs = await driver.executeAsyncScript(clickToPaint, nav('字幕编辑 · 打轴/特效'), null);
    await driver.sleep(1000);

    const middle = Math.floor(rows / 2);
    await driver.executeScript(`const l = document.querySelector(".line-list"); l.scrollIntoView({ block: "start" });
      l.scrollTop = ${middle} * 68 - 100;`);
    const row = By.xpath(`//div[contains(@class,"line-row")][span[@class="c-num"]="${middle + 1}"]`);
    await driver.wait(until.elementLocated(row), 20000);
    await driver.executeScript('arguments[0].querySelector("textarea").focus()', await driver.findElement(row));
    await driver.sleep(1500);
    const keys = await typeTimed(driver, keystrokes);
    return { importMs, openMs, keys };
  } finally {
    await close();
    srv.stop();
  }
}

console.log(`load average at start: ${load()}`);
// FLOOR=0 leaves the floor out (for quick comparisons of the product alone).
const floorMs = process.env.FLOOR === '0' ? null : await floor(keystrokes);
if (floorMs) console.log(`${floorLines(floorMs)}\nload ${load()}`);
for (const rows of sizes) {
  const { importMs, openMs, keys } = await run(Number(rows));
  const k = keys.filter((x) => x.painted !== null).map((x) => x.painted);
  console.log(`rows=${rows} import=${fmt(importMs)}ms open=${fmt(openMs)}ms keystrokeToPaint median=${fmt(median(k))}ms `
    + `p95=${fmt(percentile(k, 0.95))}ms max=${fmt(Math.max(...k))}ms (n=${k.length} of ${keys.length} input events, `
    + `${keystrokes} keys sent); load ${load()}`);
  if (floorMs) console.log(`  as ratios (median / p95): ${ratios(k, floorMs)}`);
  console.log(typedLine(keys, floorMs));
  console.log(breakdown(keys));
}
console.log(`load average at end: ${load()}`);
