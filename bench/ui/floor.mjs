// The engine's own floor for "keystroke to painted frame": WebKitGTK's
// MiniBrowser with no program behind the page, typed into by the same
// WebDriver typing as the product's benches, each input event timed in the
// page to the first frame painted after it (requestAnimationFrame, then a task).
// Pages: a bare text box; 5,000 plain rows (two inputs and a text box each),
// the box of row 2,500 focused; the same rows in blocks with content-visibility.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../../tests/ui/package.json'));
const { Builder, Capabilities } = require('selenium-webdriver');
const { freePort, sleep } = await import(path.join(here, '../../tests/ui/harness.mjs'));
const { derivedInTime, fmt, median, percentile } = await import(path.join(here, 'keystroke_timing.mjs'));

const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

function rows(n, blocks) {
  const row = (i) => `<div class="r"><input value="00:00:${String(i % 60).padStart(2, '0')},000">`
    + `<input value="00:00:${String((i + 2) % 60).padStart(2, '0')},000"><textarea rows="2">我们明天一起去看海吧 ${i}\n`
    + `Let's go to the sea tomorrow</textarea></div>`;
  let html = '';
  for (let b = 0; b < n; b += 100) {
    let inner = '';
    for (let i = b; i < Math.min(n, b + 100); i++) inner += row(i);
    html += blocks ? `<div class="blk">${inner}</div>` : inner;
  }
  return '<style>.r{display:flex;gap:8px;height:56px}.r textarea{flex:1}'
    + `.blk{content-visibility:auto;contain-intrinsic-size:auto 5600px}</style>${html}`;
}

export const floorPages = {
  'bare text box': '<textarea id="t" rows="3" cols="60"></textarea>',
  '5,000 plain rows': rows(5000, false),
  '5,000 rows, blocks with content-visibility': rows(5000, true),
};

const timeInputs = `const t = document.getElementById('t') || document.querySelectorAll('textarea')[2500];
  t.scrollIntoView({ block: 'center' }); t.focus(); t.setSelectionRange(t.value.length, t.value.length);
  const ks = window.__k = [];
  window.addEventListener('input', () => {
    const k = { at: performance.now(), painted: null }; ks.push(k);
    requestAnimationFrame(() => setTimeout(() => { k.painted = performance.now() - k.at; }, 0));
  });`;

// Types `keys` keys into each page; returns { page name: [ms per input event] }.
export async function floor(keys) {
  const port = await freePort();
  const wd = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
  await sleep(800);
  const result = {};
  try {
    for (const [name, body] of Object.entries(floorPages)) {
      const caps = new Capabilities();
      caps.set('browserName', 'MiniBrowser');
      caps.set('webkitgtk:browserOptions', { binary: miniBrowser, args: ['--automation'] });
      const d = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
      try {
        await d.manage().window().setRect({ width: 1280, height: 820 });
        await d.get('data:text/html;charset=utf-8,'
          + encodeURIComponent(`<!doctype html><meta charset="utf-8"><body>${body}</body>`));
        await d.executeScript(timeInputs);
        await sleep(500);
        const box = await d.switchTo().activeElement();
        for (let i = 0; i < keys; i++) {
          await box.sendKeys(i % 2 ? '啊' : 'a');
          await sleep(40);
        }
        await sleep(500);
        result[name] = (await d.executeScript('return window.__k')).map((k) => k.painted).filter((x) => x !== null);
      } finally {
        await d.quit();
      }
    }
  } finally {
    wd.kill();
  }
  return result;
}

const stats = (xs) => ({ median: median(xs), p95: percentile(xs, 0.95) });

// One line per floor page.
export function floorLines(result) {
  return Object.entries(result).map(([name, ms]) => {
    const s = stats(ms);
    return `floor ${name}: median=${fmt(s.median)}ms p95=${fmt(s.p95)}ms (n=${ms.length})`;
  }).join('\n');
}

// The product's median and p95 as ratios to those of the bare text box and of the plain rows.
export function ratios(ms, result) {
  const p = stats(ms);
  return ['bare text box', '5,000 plain rows'].map((name) => {
    const f = stats(result[name]);
    return `${(p.median / f.median).toFixed(2)}x / ${(p.p95 / f.p95).toFixed(2)}x the floor of the ${name}`;
  }).join(', ');
}

// The typed text's own frame (the page keeps what is typed, so it shows it
// without waiting for the program), as ratios to the floor when there is one,
// and how many batches with the row's derived parts were painted in the
// same frame or the next.
export function typedLine(keys, result) {
  const own = keys.filter((k) => k.own !== null).map((k) => k.own);
  const s = stats(own);
  const d = derivedInTime(keys);
  return `  typed text painted: median=${fmt(s.median)}ms p95=${fmt(s.p95)}ms`
    + (result ? ` (${ratios(own, result)})` : '')
    + `; derived parts in the same frame or the next: ${d.inTime} of ${d.n}`;
}
