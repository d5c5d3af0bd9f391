// The translation view with many lines in the product program (frame and
// full theme), signed in with the edit right against a real qelvo-server on
// loopback, the lines written beforehand by qelvo-cli.
//
// Opening: from the click on the navigation entry to the first frame painted
// with a segment row in it, timed in the page, several times over.
// Typing: keystroke to painted frame, timed in the page as window_bench.mjs
// does: from each input event to the first frame painted after a batch that
// carries the field's value at or past that keystroke's input number.
// Usage (under scripts/with-services.sh, with QELVO_APP, QELVO_SERVER and
// QELVO_CLI naming the programs): node translation_bench.mjs ROWS...
// The engine's floor (floor.mjs) runs first, in the same run, and the
// keystroke figures are also printed as ratios to it.
// STYLE=file.css adds a style sheet to the page, to compare style rules.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { breakdown, fmt, load, median, percentile, typeTimed } from './keystroke_timing.mjs';
import { floor, floorLines, ratios, typedLine } from './floor.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../../tests/ui/package.json'));
const { By, until } = require('selenium-webdriver');
const { adminPassword, dataFolderWith, openApp, signIn, startServer } = await import(path.join(here, '../../tests/ui/app.mjs'));

const sizes = process.argv.slice(2).map(Number);
const keystrokes = 60;
const openings = 7;

const phrases = ['先輩、今日もお疲れ様です', 'ちょっと待って！', 'あの日の約束、覚えてる？', '行くぞ、みんな',
  'こんなところで何をしているの？', 'ありがとう、また明日'];

// A data folder holding `rows` lines, the changelog shown.
function dataWith(rows) {
  const segments = [];
  for (let i = 0; i < rows; i++) {
    const source = phrases[i % phrases.length] + (i % 5 === 0 ? `\n${phrases[(i * 3 + 1) % phrases.length]}` : '');
    const status = ['untranslated', 'translating', 'translated', 'reviewed'][i % 4];
    segments.push({ id: `seg_${i}`, index: i, source, target: status === 'untranslated' ? '' : `译文 ${i}`, status,
      teamId: 't_qelvo' });
  }
  return dataFolderWith({ activeView: 'changelog', activeTeamId: 't_qelvo', segments });
}

const navEntry = (label) => `[...document.querySelectorAll('.nav-item')].find((b) => b.textContent.includes('${label}'))`;

// Resolves with the milliseconds from the click to the first painted frame showing a segment row.
const timeOpening = `
  const done = arguments[0];
  const entry = ${navEntry('翻译协作')};
  const painted = (from) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - from), 0));
  const from = performance.now();
  const seen = new MutationObserver(() => {
    if (!document.querySelector('.seg-row')) return;
    seen.disconnect();
    painted(from);
  });
  seen.observe(document.body, { childList: true, subtree: true });
  entry.click();
`;

const waitIdle = `const done = arguments[0]; const from = performance.now(); let last = from;
  const tick = (t) => { if (t - last < 50 || t - from > 20000) done(); else { last = t; requestAnimationFrame(tick); } };
  requestAnimationFrame(tick);`;

async function run(server, rows) {
  const app = await openApp({ server, data: dataWith(rows), args: ['--trace-batches'] });
  const d = app.driver;
  try {
    await signIn(d, 'admin', adminPassword);
    await d.wait(until.elementLocated(By.css('.changelog')), 60000);
    if (process.env.STYLE) {
      await d.executeScript('const s = document.createElement("style"); s.textContent = arguments[0]; '
        + 'document.head.append(s);', readFileSync(process.env.STYLE, 'utf8'));
    }
    const opened = [];
    for (let i = 0; i < openings; i++) {
      await d.executeAsyncScript(waitIdle);
      opened.push(await d.executeAsyncScript(timeOpening));
      await d.executeScript(`${navEntry('更新日志')}.click()`);
      await d.wait(until.elementLocated(By.css('.changelog')), 20000);
    }
    await d.executeScript(`${navEntry('翻译协作')}.click()`);
    await d.wait(until.elementLocated(By.css('.seg-row')), 20000);
    const middle = Math.floor(rows / 2);
    await d.executeScript(`document.querySelectorAll('.seg-block')[${Math.floor(middle / 100)}].scrollIntoView();`);
    await d.wait(until.elementLocated(By.css(`.seg-row[data-seg="seg_${middle}"]`)), 20000);
    await d.executeScript(`const row = document.querySelector('.seg-row[data-seg="seg_${middle}"]');
      row.scrollIntoView({ block: 'center' }); row.querySelector('textarea').focus();`);
    await d.executeAsyncScript(waitIdle);
    const keys = await typeTimed(d, keystrokes);
    return { opened, keys };
  } finally {
    await app.close();
  }
}

const server = await startServer();
try {
  console.log(`load average at start: ${load()}`);
  const floorMs = await floor(keystrokes);
  console.log(`${floorLines(floorMs)}\nload ${load()}`);
  for (const rows of sizes) {
    const { opened, keys } = await run(server, rows);
    const k = keys.filter((x) => x.painted !== null).map((x) => x.painted);
    console.log(`rows=${rows} open median=${fmt(median(opened))}ms (of ${opened.map(fmt).join(', ')}) `
      + `keystrokeToPaint median=${fmt(median(k))}ms p90=${fmt(percentile(k, 0.9))}ms max=${fmt(Math.max(...k))}ms `
      + `p95=${fmt(percentile(k, 0.95))}ms (n=${k.length} of ${keys.length} input events, ${keystrokes} keys sent); `
      + `load ${load()}`);
    console.log(`  as ratios (median / p95): ${ratios(k, floorMs)}`);
    console.log(typedLine(keys, floorMs));
    console.log(breakdown(keys));
  }
  console.log(`load average at end: ${load()}`);
} finally {
  server.stop();
}
