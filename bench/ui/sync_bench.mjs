// Team sync in the product program: two members' installations (each its own
// data folder and keyring, both members of the built-in team with the
// subtitle right) against one qelvo-server on loopback.
// - A keystroke in window A to the first frame painted with it in window B:
//   60 keys typed into the text box of the middle line of a 5,000-line team
//   document, both windows in the editor on that line. A's input events are
//   timed in A's page, B's frames in B's page, both on the system clock
//   (timeOrigin + now; checked against it in both pages before the run).
// - Keystroke to painted frame in window A alone (keystroke_timing.mjs), with
//   sync on and then opened again with the server unreachable (the same data
//   folder, the session restored, offline), in the same run.
// - First open of a 20,000-line team document on an empty data folder: from
//   the click on "登 录" to the first frame painted with the document's rows
//   in the editor (its navigation entry clicked as soon as the main layout
//   shows), and to the first frame showing all of its lines held.
// The engine's floor (floor.mjs) runs first. The programs run with
// --trace-batches, so B's frames split into steps.
// Usage: node sync_bench.mjs QELVO QELVO_SERVER
import path from 'node:path';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../../tests/ui/package.json'));
const { By, until } = require('selenium-webdriver');

const [app, server] = process.argv.slice(2);
process.env.QELVO_APP = app;
process.env.QELVO_SERVER = server;
const ui = path.join(here, '../../tests/ui');
const { openApp, openEditor, screen, signIn, startServer } = await import(path.join(ui, 'app.mjs'));
const { freePort, waitForScriptMatch } = await import(path.join(ui, 'harness.mjs'));
const { addMember, adminToken, newInstallation, syncWait } = await import(path.join(ui, 'two_windows.mjs'));
const { breakdown, fmt, load, median, percentile, typeTimed } = await import(path.join(here, 'keystroke_timing.mjs'));
const { floor, floorLines } = await import(path.join(here, 'floor.mjs'));
const { putTeamDocument } = await import(path.join(here, 'team_document.mjs'));
const { cue } = await import(path.join(here, 'bench_document.mjs'));
const { remoteLines, watchLine } = await import(path.join(here, 'remote_timing.mjs'));

const keystrokes = 60;
const editRows = 5000;
const openRows = 20000;
const line = editRows / 2;  // from 1
const args = ['--trace-batches'];
const seconds = 120000;

// Opens an installation's window (its session restored, else `account`
// signing in) beside the other one, on the main layout.
async function openMember(installation, account, side) {
  const w = await openApp({ server: installation.via, data: installation.data, env: installation.keyring.env, args });
  const d = w.driver;
  await d.manage().window().setRect({ x: side * 800, y: 0, width: 800, height: 1000 });
  if (await waitForScriptMatch(d, screen, /^(main|signin)$/, 30000) === 'signin') await signIn(d, account.username, account.password);
  await d.wait(until.elementLocated(By.css('.app-layout')), 30000);
  await d.manage().setTimeouts({ script: seconds });
  return w;
}

const lineCount = 'return document.querySelector(".line-count")?.textContent ?? null';

// Shows the editor with the team's document of `rows` lines held, line `n`
// on the screen; returns its text box.
async function showLine(d, rows, n) {
  await openEditor(d);
  await waitForScriptMatch(d, lineCount, (t) => t === `${rows} 条`, seconds);
  await d.executeScript(`const l = document.querySelector(".line-list"); l.scrollIntoView({ block: "start" });
    l.scrollTop = ${n - 1} * 68 - 100;`);
  const row = By.xpath(`//div[contains(@class,"line-row")][span[@class="c-num"]="${n}"]`);
  await d.wait(until.elementLocated(row), 20000);
  return (await d.findElement(row)).findElement(By.css('textarea'));
}

// Focuses the text box, its caret at the end, and types the bench's keys into it.
async function typeInto(d, box) {
  await d.executeScript('const t = arguments[0]; t.focus(); t.setSelectionRange(t.value.length, t.value.length)', box);
  await d.sleep(1500);
  return typeTimed(d, keystrokes);
}

// How far a page's clock (timeOrigin + now) is from the system clock, in ms,
// bounded by this process's reading of the system clock before and after.
async function clockOffset(d) {
  const before = Date.now();
  const page = await d.executeScript('return performance.timeOrigin + performance.now()');
  const after = Date.now();
  return page < before - 1 ? page - before : page > after + 1 ? page - after : 0;
}

// Clicks "登 录" and, once the main layout shows, the editor's navigation
// entry; reports the ms from the click to the first frames painted with the
// main layout, with a row of the document whose first line is `firstText`, and
// with the line count `whole`.
const signInToRows = `const [firstText, whole, done] = arguments;
  const at = performance.now();
  const nav = '//button[contains(@class,"nav-item")][.//span[@class="nav-label"][normalize-space(.)="字幕编辑 · 打轴/特效"]]';
  const r = { layout: null, rows: null, whole: null };
  const mark = (key) => { r[key] = -1; setTimeout(() => { r[key] = performance.now() - at; }, 0); };
  let clicked = false;
  const check = () => {
    const main = !!document.querySelector(".app-layout");
    if (r.layout === null && main) mark("layout");
    if (main && !clicked) {
      const entry = document.evaluate(nav, document, null, 9, null).singleNodeValue;
      if (entry) { entry.click(); clicked = true; }
    }
    if (r.rows === null && [...document.querySelectorAll(".line-row textarea")].some((t) => t.value === firstText)) mark("rows");
    if (r.whole === null && document.querySelector(".line-count")?.textContent === whole) mark("whole");
    if (r.layout > 0 && r.rows > 0 && r.whole > 0) done(r); else requestAnimationFrame(check);
  };
  [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "登 录").click();
  requestAnimationFrame(check);`;

const stat = (xs) => `median=${fmt(median(xs))}ms p95=${fmt(percentile(xs, 0.95))}ms p99=${fmt(percentile(xs, 0.99))}ms`;
const painted = (keys) => keys.filter((k) => k.painted !== null).map((k) => k.painted);
const verdict = (ok) => (ok ? 'met' : 'NOT met');

const srv = await startServer();
const admin = await adminToken(srv);
const perms = ['project', 'subtitle', 'translate'];
const lin = await addMember(srv, admin, 'bench_lin', '小林', perms);
const mei = await addMember(srv, admin, 'bench_mei', '小梅', perms);
const installations = [];
const open = [];
const install = async (via) => { const i = await newInstallation(via); installations.push(i); return i; };
const close = async (w) => { open.splice(open.indexOf(w), 1); await w.close(); };
const opened = (w) => { open.push(w); return w; };

try {
  console.log(`load average at start: ${load()}`);
  const floorMs = process.env.FLOOR === '0' ? null : await floor(keystrokes);
  if (floorMs) console.log(`${floorLines(floorMs)}\nload ${load()}`);

  // 1. A's keystroke to B's frame.
  const up = await putTeamDocument(srv, admin, editRows);
  console.log(`team document of ${editRows} lines put in through the API: ${fmt(up.ms)}ms`);
  const home = await install(srv);
  const away = await install(srv);
  const A = opened(await openMember(home, lin, 0));
  const B = opened(await openMember(away, mei, 1));
  const boxA = await showLine(A.driver, editRows, line);
  await showLine(B.driver, editRows, line);
  const offsets = [await clockOffset(A.driver), await clockOffset(B.driver)];
  console.log(`common clock: page clock (timeOrigin + now) minus the system clock, A ${fmt(offsets[0])}ms, `
    + `B ${fmt(offsets[1])}ms (0 = within this process's reading)`);
  const typed = Array.from({ length: keystrokes }, (_, i) => (i % 2 ? '啊' : 'a')).join('');
  await watchLine(B.driver, line, cue(line - 1).text, typed);
  const keysA = await typeInto(A.driver, boxA);
  const remote = await remoteLines(B.driver, keysA, syncWait);
  const r = remote.latencies;
  console.log(`A's keystroke to B's painted frame: ${stat(r)} (n=${r.length} of ${keysA.length} input events, `
    + `${keystrokes} keys sent); goal p99 <= 200ms: ${verdict(percentile(r, 0.99) <= 200)}; load ${load()}`);
  console.log(remote.steps);
  await close(B);
  await close(A);

  // 3. A alone: sync on, then the server unreachable.
  const online = opened(await openMember(home, lin, 0));
  const onKeysAll = await typeInto(online.driver, await showLine(online.driver, editRows, line));
  const onKeys = painted(onKeysAll);
  await close(online);
  const nowhere = { url: `http://127.0.0.1:${await freePort()}/api` };
  const offline = opened(await openMember({ ...home, via: nowhere }, lin, 0));
  const offKeysAll = await typeInto(offline.driver, await showLine(offline.driver, editRows, line));
  const offKeys = painted(offKeysAll);
  await close(offline);
  const cost = median(onKeys) / median(offKeys);
  console.log(`A's keystroke to painted frame, sync on: ${stat(onKeys)} (n=${onKeys.length})`);
  console.log(`A's keystroke to painted frame, no server: ${stat(offKeys)} (n=${offKeys.length})`);
  console.log(`  sync on / no server, medians: ${cost.toFixed(2)}x, p95: `
    + `${(percentile(onKeys, 0.95) / percentile(offKeys, 0.95)).toFixed(2)}x; goal within 10%: ${verdict(cost <= 1.1)}; load ${load()}`);
  console.log(`  sync on:\n${breakdown(onKeysAll)}\n  no server:\n${breakdown(offKeysAll)}`);

  // 2. First open of a 20,000-line document on an empty data folder.
  const big = await putTeamDocument(srv, admin, openRows);
  console.log(`team document of ${openRows} lines put in through the API: ${fmt(big.ms)}ms`);
  const fresh = await install(srv);
  const C = opened(await openApp({ server: srv, data: fresh.data, env: fresh.keyring.env, args }));
  await C.driver.manage().setTimeouts({ script: seconds });
  await C.driver.wait(until.elementLocated(By.css('input[placeholder="用户名"]')), 30000).sendKeys(lin.username);
  await C.driver.findElement(By.css('input[type=password]')).sendKeys(lin.password);
  const first = await C.driver.executeAsyncScript(signInToRows, cue(0).text, `${openRows} 条`);
  console.log(`first open of ${openRows} lines, empty data folder: sign-in to main layout ${fmt(first.layout)}ms, `
    + `to first painted rows ${fmt(first.rows)}ms (goal <= 1500ms: ${verdict(first.rows <= 1500)}), `
    + `to the whole document held ${fmt(first.whole)}ms (goal <= 3000ms: ${verdict(first.whole <= 3000)}); load ${load()}`);
  await close(C);
} finally {
  for (const w of [...open]) await w.close().catch(() => {});
  for (const i of installations) i.keyring.stop();
  await srv.stop();
}
console.log(`load average at end: ${load()}`);
