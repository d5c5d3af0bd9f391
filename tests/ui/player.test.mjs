// The editor's media half in the product program: clips made with ffmpeg are
// chosen in the system file chooser or dropped from another window, their
// waveform is drawn, playing moves the play head, and lines are timed with
// the pointer on the waveform and with the timing keys, by an editor and by
// a guest.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { geometry, sh, sleep, waitForScript, waitForScriptMatch, windowOf } from './harness.mjs';
import { byText, importPasted, newDataFolder, openAsGuest, openEditor, openSignedIn, paste, pickInChooser, srt,
  startServer } from './app.mjs';

const dropText = 'return document.querySelector(".ed-drop-main")?.textContent ?? null';
const time = 'return document.querySelector(".ed-time")?.textContent ?? null';
const playHead = 'return document.querySelector(".ed-quick-time")?.textContent ?? null';
const waveHint = 'return document.querySelector(".ed-wave-empty")?.textContent ?? null';
const playLabel = 'return document.querySelector(".ed-play")?.textContent ?? null';
// How many columns of the canvas hold a peak's colour: the waveform is drawn.
const drawnColumns = `const c = document.querySelector(".ed-wave-canvas");
  if (!c) return 0;
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const cols = new Set();
  for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 0 && d[i + 2] > 150 && d[i] < 120) cols.add((i / 4) % c.width);
  return cols.size`;
// The lines as the table shows them: [start, end, text, selected]. The table
// is scrolled to first: its rows are built only near the screen.
const lines = `document.querySelector(".line-list").scrollIntoView({ block: "nearest" });
  return [...document.querySelectorAll(".line-row")].map((r) => [
    ...[...r.querySelectorAll("input.tc")].map((i) => i.value), r.querySelector("textarea").value, r.classList.contains("sel")])`;

const media = mkdtempSync(path.join(tmpdir(), 'qelvo-player-'));
function ffmpeg(name, ...args) {
  const file = path.join(media, name);
  sh('ffmpeg', '-hide_banner', '-loglevel', 'error', ...args, file);
  return file;
}
const picture = ['-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=25:duration=3'];
const tone = ['-f', 'lavfi', '-i', 'sine=frequency=440:duration=3'];
const recipes = {
  webm: () => ffmpeg('clip.webm', ...picture, ...tone, '-c:v', 'libvpx', '-b:v', '300k', '-c:a', 'libvorbis', '-shortest'),
  hevc: () => ffmpeg('clip.mkv', ...picture, ...tone, '-c:v', 'libx265', '-x265-params', 'log-level=error',
    '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest'),
  silent: () => ffmpeg('silent.mp4', ...picture, '-c:v', 'libx264', '-pix_fmt', 'yuv420p'),
  // Exactly 4.8 s of samples, so the waveform's length is known to the millisecond.
  wav: () => ffmpeg('tone.wav', '-f', 'lavfi', '-i', 'sine=frequency=330:sample_rate=48000:duration=4.8', '-c:a', 'pcm_s16le'),
};
const made = {};
const clips = Object.fromEntries(Object.keys(recipes).map((k) => [k, () => (made[k] ??= recipes[k]())]));
const D = 4800;

const threeLines = srt(['00:00:00,000', '00:00:00,100', '短行'], ['00:00:01,000', '00:00:02,000', '第二行'],
  ['00:00:03,000', '00:00:04,000', '第三行']);

// A time code as the table shows one: milliseconds rounded half up.
function code(ms) {
  const t = Math.floor(ms + 0.5);
  const pad = (n, w = 2) => String(n).padStart(w, '0');
  return `${pad(Math.floor(t / 3600000))}:${pad(Math.floor(t / 60000) % 60)}:${pad(Math.floor(t / 1000) % 60)},${pad(t % 1000, 3)}`;
}
const grid = (ms) => Math.round(Math.max(0, ms) / 10) * 10;

const line = (text) => `${lines}.find((l) => l[2] === ${JSON.stringify(text)}) ?? null`;

async function choose(driver, file) {
  const button = await driver.wait(until.elementLocated(By.xpath('//button[normalize-space(.)="选择音视频" or normalize-space(.)="更换音视频"]')), 10000);
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', button);
  await button.click();
  await pickInChooser('选择音视频', file);
}

const waitForWaveform = (driver) => driver.wait(async () => (await driver.executeScript(drawnColumns)) > 0, 20000, 'no waveform drawn');

// The waveform on screen, with the time `centre` scrolled to the middle of
// its box: where a time is, and which time a pointer at x means.
async function waveAt(driver, centre = D / 2) {
  const r = await driver.executeScript(`const c = document.querySelector(".ed-wave-canvas");
    const box = document.querySelector(".ed-wave-box");
    box.scrollIntoView({ block: "center" });
    box.scrollLeft = arguments[0] / arguments[1] * c.getBoundingClientRect().width - box.clientWidth / 2;
    const r = c.getBoundingClientRect();
    return { left: r.left, width: r.width }`, centre, D);
  return {
    ...r,
    x: (t) => Math.round(r.left + (t / D) * r.width),
    t: (x) => Math.min(D, Math.max(0, ((x - r.left) / r.width) * D)),
  };
}

// Presses at x, moves through `moves` and lets go, on the waveform's middle
// line. The page is scrolled back to the waveform first (reading the table
// scrolls it away); that moves it up or down, never sideways.
async function drag(driver, wave, x, ...moves) {
  const y = await driver.executeScript(`document.querySelector(".ed-wave-box").scrollIntoView({ block: "center" });
    const r = document.querySelector(".ed-wave-canvas").getBoundingClientRect();
    return Math.round(r.top + r.height / 2)`);
  let chain = driver.actions().move({ x, y }).press();
  for (const m of moves) chain = chain.move({ x: m, y });
  await chain.release().perform();
}

async function setZoom(driver, zoom) {
  await paste(driver, await driver.findElement(By.css('.ed-zoom input[type=range]')), String(zoom));
  await waitForScript(driver, 'return document.querySelector(".ed-zoom-value").textContent', `${zoom.toFixed(1)}×`);
}

// Typed keys go to the page, not to a field. A key with `ctrl(...)` is held with Ctrl.
const ctrl = (key) => ({ ctrl: key });
async function keys(driver, ...sequence) {
  await driver.executeScript('document.activeElement?.blur()');
  let chain = driver.actions();
  for (const key of sequence)
    chain = key.ctrl ? chain.keyDown(Key.CONTROL).sendKeys(key.ctrl).keyUp(Key.CONTROL) : chain.sendKeys(key);
  await chain.perform();
}

describe('video and waveform timing with the edit right', () => {
  let server, app, d;
  before(async () => {
    server = await startServer();
    app = await openSignedIn(server, newDataFolder());
    d = app.driver;
    await openEditor(d);
    await d.findElement(byText('button', '载入示例')).click();
    await waitForScript(d, dropText, '点击「选择音视频」或拖入文件');
  });
  after(async () => {
    await app.close();
    server.stop();
  });

  test('a chosen clip shows its waveform, plays from the play head and is removed again', async () => {
    await choose(d, clips.webm());
    await waitForWaveform(d);
    assert.ok(await d.findElement(byText('button', '更换音视频')));
    assert.match(await d.executeScript(time), /^00:00:00,000 \/ 00:00:03,0\d\d$/);

    await d.findElement(By.css('.ed-play')).click();
    await d.wait(async () => !(await d.executeScript(time)).startsWith('00:00:00,000'), 10000, 'the play head did not move');
    await d.findElement(By.css('.ed-play')).click();
    await waitForScript(d, playLabel, '▶');

    // Keys typed into a line's text box stay there: no play, no selection step.
    const box = await d.findElement(By.css('.line-row textarea'));
    const before = await d.executeScript(time);
    await box.sendKeys(' ', Key.ARROW_DOWN, ',');
    // The export shows the text once the program has handled every key typed.
    await waitForScriptMatch(d, 'document.querySelector(".export-box-wrap").scrollIntoView({ block: "center" }); '
      + 'return document.querySelector(".export-box")?.value ?? null', (v) => v?.includes(' ,\n'));
    assert.equal(await d.executeScript(playLabel), '▶');
    assert.equal(await d.executeScript(time), before);
    assert.match(await box.getAttribute('value'), / ,$/);

    await d.findElement(byText('button', '移除')).click();
    await waitForScript(d, dropText, '点击「选择音视频」或拖入文件');
    assert.equal(await d.executeScript(waveHint), '选择音视频后在此显示波形，对照打轴');
  });

  test('a file dragged from another window and dropped on the drop zone is loaded', async () => {
    const zone = await d.findElement(By.css('.ed-drop'));
    await d.executeScript('arguments[0].scrollIntoView({ block: "center" })', zone);
    const target = await d.executeScript('const r = arguments[0].getBoundingClientRect(); '
      + 'return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }', zone);
    const g = geometry(windowOf(app));
    const source = spawn(process.env.QELVO_DRAG_SOURCE, ['1460', '900', clips.webm()], { stdio: 'inherit' });
    try {
      let win = '';
      for (let i = 0; i < 100 && !win; i++) {
        try { win = sh('xdotool', 'search', '--onlyvisible', '--name', '^qelvo-dragsource$'); } catch { await sleep(100); }
      }
      assert.ok(win, 'the drag source did not open');
      const s = geometry(win.split('\n')[0]);
      sh('xdotool', 'mousemove', String(s.X + 60), String(s.Y + 40), 'mousedown', '1');
      // Far enough to start a drag, then over the zone in steps, as a hand would.
      const [x0, y0, x1, y1] = [s.X + 60, s.Y + 40, g.X + target.x, g.Y + target.y];
      for (let i = 1; i <= 20; i++) {
        sh('xdotool', 'mousemove', String(Math.round(x0 + ((x1 - x0) * i) / 20)), String(Math.round(y0 + ((y1 - y0) * i) / 20)));
        await sleep(30);  // pointer motion spread over time, as the drag protocol sees from a hand
      }
      await waitForScript(d, dropText, '松手即载入');
      sh('xdotool', 'mouseup', '1');
      await waitForWaveform(d);
      assert.ok(await d.findElement(byText('button', '更换音视频')));
    } finally {
      source.kill();
    }
  });

  test('HEVC in Matroska plays and draws its waveform; video without audio plays with no waveform; a broken file says why', async () => {
    await choose(d, clips.hevc());
    await waitForScriptMatch(d, time, /^00:00:00,000 \/ 00:00:0[23],\d{3}$/, 20000);
    await waitForWaveform(d);
    await d.findElement(By.css('.ed-play')).click();
    await d.wait(async () => !(await d.executeScript(time)).startsWith('00:00:00,000'), 10000, 'the play head did not move');
    await d.findElement(By.css('.ed-play')).click();
    await waitForScript(d, playLabel, '▶');

    await choose(d, clips.silent());
    await waitForScript(d, waveHint, '该文件无音轨波形，可仅看视频播放', 20000);
    // The seek bar and the time take the player's length.
    await waitForScriptMatch(d, time, /^00:00:00,000 \/ 00:00:0[23],\d{3}$/, 20000);
    await d.findElement(By.css('.ed-play')).click();
    await d.wait(async () => !(await d.executeScript(time)).startsWith('00:00:00,000'), 10000, 'the play head did not move');
    await d.findElement(By.css('.ed-play')).click();
    await waitForScript(d, playLabel, '▶');

    // A file that is no media at all says why it has no waveform.
    const broken = path.join(media, 'broken.mkv');
    writeFileSync(broken, 'not a media file at all\n');
    await choose(d, broken);
    await waitForScriptMatch(d, waveHint, /^该文件无音轨波形，可仅看视频播放原因：cannot read the file/, 20000);
  });

  test('line ends are dragged by a press just outside them; at zoom 12 the same press draws instead', async () => {
    await importPasted(d, threeLines);
    await choose(d, clips.wav());
    await waitForScript(d, time, `00:00:00,000 / ${code(D)}`, 20000);
    await waitForWaveform(d);

    // A click inside a line selects it and does not seek.
    let w = await waveAt(d);
    await drag(d, w, w.x(1500));
    await waitForScript(d, lines, [['00:00:00,000', '00:00:00,100', '短行', false],
      ['00:00:01,000', '00:00:02,000', '第二行', true], ['00:00:03,000', '00:00:04,000', '第三行', false]]);
    assert.equal(await d.executeScript(playHead), '▶ 00:00:00,000');

    // 4 px left of the start is within the grab distance: the start follows.
    w = await waveAt(d);
    const to = w.x(600);
    await drag(d, w, w.x(1000) - 4, to);
    const start = grid(w.t(to));
    await waitForScript(d, line('第二行'), [code(start), '00:00:02,000', '第二行', true]);
    // The start dragged past the end stops 10 ms before it; the end dragged before the start 10 ms after it.
    w = await waveAt(d);
    await drag(d, w, w.x(start), w.x(2600));
    await waitForScript(d, line('第二行'), ['00:00:01,990', '00:00:02,000', '第二行', true]);
    await drag(d, w, w.x(3000) + 40); // selects the third line
    w = await waveAt(d);
    await drag(d, w, w.x(4000), w.x(2500));
    await waitForScript(d, line('第三行'), ['00:00:03,000', '00:00:03,010', '第三行', true]);

    // At zoom 12, 10 px cover a twelfth of the time: 15 px left of the
    // start is a click on empty waveform, which seeks on release.
    await setZoom(d, 12);
    w = await waveAt(d, 3000);
    const click = w.x(3000) - 15;
    await drag(d, w, click);
    await waitForScript(d, playHead, `▶ ${code(w.t(click))}`);
    await drag(d, w, w.x(3000) - 8, w.x(3000) - 40);
    await waitForScript(d, line('第三行'), [code(grid(w.t(w.x(3000) - 40))), '00:00:03,010', '第三行', true]);
    await setZoom(d, 1);
  });

  test('a drawn range under 120 ms seeks; from 120 ms it becomes a selected empty line', async () => {
    await importPasted(d, threeLines);
    await waitForScript(d, 'return document.querySelectorAll(".line-row").length', 3);
    const w = await waveAt(d);
    // Pairs of pointer places in the empty stretch from 2.2 s to 2.9 s whose range is known.
    const pairs = [];
    for (let p = w.x(2200); p < w.x(2600); p++)
      for (let q = p + 1; q < w.x(2900); q++) pairs.push([p, q, grid(w.t(q)) - w.t(p)]);
    const short = pairs.find(([, , range]) => range >= 100 && range < 120);
    const long = pairs.find(([, , range]) => range >= 120 && range < 140);
    assert.ok(short && long, 'no pointer places give the ranges at this width');

    await drag(d, w, short[0], short[1]);
    await waitForScript(d, playHead, `▶ ${code(w.t(short[1]))}`);
    assert.equal((await d.executeScript(lines)).length, 3);

    await drag(d, w, long[0], long[1]);
    await waitForScript(d, lines, [['00:00:00,000', '00:00:00,100', '短行', false],
      ['00:00:01,000', '00:00:02,000', '第二行', false], [code(w.t(long[0])), code(grid(w.t(long[1]))), '', true],
      ['00:00:03,000', '00:00:04,000', '第三行', false]]);
    assert.equal(await d.executeScript(playHead), `▶ ${code(w.t(short[1]))}`);
  });

  test('a line moved left stops at 0 while its end moves on, and comes back shorter', async () => {
    await importPasted(d, threeLines);
    const w = await waveAt(d);
    const press = w.x(1500);
    const at = w.t(press);
    await drag(d, w, press, Math.floor(w.left) - 20);
    await waitForScript(d, line('第二行'), ['00:00:00,000', code(2000 - at), '第二行', true]);
    // Pressed again inside it and moved right: the first step counts from the unrounded press.
    const again = w.x(250);
    await drag(d, w, again, press);
    const back = grid(w.t(press)) - w.t(again);
    await waitForScript(d, line('第二行'), [code(back), code(2000 - at + back), '第二行', true]);
  });

  test('timing keys: the selection steps and scrolls into view, "," "." and Ctrl+arrows set times, the overlay follows', async () => {
    await importPasted(d, threeLines);
    await waitForScript(d, 'return document.querySelectorAll(".line-row").length', 3);
    await keys(d, Key.ARROW_UP);
    await waitForScript(d, line('短行'), ['00:00:00,000', '00:00:00,100', '短行', true]);
    await keys(d, ctrl(Key.ARROW_LEFT));
    await waitForScript(d, line('短行'), ['00:00:00,000', '00:00:00,060', '短行', true]);
    await keys(d, ctrl(Key.ARROW_RIGHT));
    await waitForScript(d, line('短行'), ['00:00:00,050', '00:00:00,110', '短行', true]);

    // "," with the play head after the line's end, "." with it before the start.
    await keys(d, Key.ARROW_DOWN);
    let w = await waveAt(d);
    const late = w.x(2500);
    await drag(d, w, late);
    await waitForScript(d, playHead, `▶ ${code(w.t(late))}`);
    await keys(d, ',');
    const start = grid(w.t(late));
    await waitForScript(d, line('第二行'), [code(start), '00:00:02,000', '第二行', true]);
    w = await waveAt(d);
    await drag(d, w, w.x(500));
    await keys(d, '.');
    await waitForScript(d, line('第二行'), [code(start), code(start + 10), '第二行', true]);

    // No line under the play head: the selected line shows at 0.72; inside a line, that line, opaque.
    const overlay = 'const o = document.querySelector(".ed-overlay"); return o ? [o.textContent, getComputedStyle(o).opacity] : null';
    await waitForScript(d, overlay, ['第二行', '0.72']);
    // A row click selects the line and seeks to its start.
    const third = await d.executeScript(`const n = [...document.querySelectorAll(".line-row")]
      .find((r) => r.querySelector("textarea").value === "第三行").querySelector(".c-num");
      n.scrollIntoView({ block: "center" });
      return n`);
    await third.click();
    await waitForScript(d, overlay, ['第三行', '1']);

    // Stepping through a long list keeps the selected row on screen.
    await importPasted(d, srt(...Array.from({ length: 60 }, (_, i) => [code(i * 1000), code(i * 1000 + 500), `行 ${i + 1}`])));
    await waitForScript(d, 'return document.querySelector(".line-count").textContent', '60 条');
    await d.executeScript('document.querySelector(".line-list").scrollIntoView({ block: "center" })');
    await keys(d, Key.ARROW_UP, ...Array(40).fill(Key.ARROW_DOWN));
    const shown = `const list = document.querySelector(".line-list").getBoundingClientRect();
      const row = document.querySelector(".line-row.sel");
      if (!row) return null;
      const r = row.getBoundingClientRect();
      return [row.querySelector("textarea").value, r.top >= list.top - 1 && r.bottom <= list.bottom + 1 && r.top >= 0 && r.bottom <= innerHeight]`;
    await waitForScript(d, shown, ['行 41', true]);
  });

  test('a row clicked while the file loads is where the picture stands once the player reads it', async () => {
    await importPasted(d, threeLines);
    await choose(d, clips.webm());
    const second = await d.executeScript(`const n = [...document.querySelectorAll(".line-row")]
      .find((r) => r.querySelector("textarea").value === "第二行").querySelector(".c-num");
      n.scrollIntoView({ block: "center" });
      return n`);
    await second.click();
    await waitForScriptMatch(d, time, /^00:00:01,000 \/ 00:00:03,0\d\d$/, 20000);
    await waitForScriptMatch(d, `const v = document.querySelector(".ed-video-el");
      return v.readyState >= 1 ? v.currentTime : null`, (t) => t !== null && Math.abs(t - 1) < 0.05, 20000);
    await waitForWaveform(d);
    await d.findElement(By.css('.ed-play')).click();
    await d.wait(async () => (await d.executeScript(time)) > '00:00:01,000', 10000, 'the play head did not move on');
    await d.findElement(By.css('.ed-play')).click();
    await waitForScript(d, playLabel, '▶');
  });
});

describe('video and waveform timing for a guest', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => server.stop());

  test('a press on the waveform only seeks; the zoom and the timing buttons are disabled', async () => {
    const app = await openAsGuest(server);
    const d = app.driver;
    try {
      await openEditor(d);
      await choose(d, clips.wav());
      await waitForWaveform(d);
      const before = await d.executeScript(lines);
      const w = await waveAt(d);
      // A press inside a line, dragged: the play head goes to the press at once, and nothing else changes.
      const ms = (c) => c.split(/[:,]/).map(Number).reduce((sum, n, i) => sum * (i === 3 ? 1000 : 60) + n, 0);
      const [from, to] = before.map((l) => [ms(l[0]), ms(l[1])]).find(([a, b]) => b > a && a < D - 200);
      const press = w.x((from + Math.min(to, D)) / 2);
      await drag(d, w, press, press + 60);
      await waitForScript(d, playHead, `▶ ${code(w.t(press))}`);
      await keys(d, Key.ARROW_UP, ',', '.', ctrl(Key.ARROW_RIGHT));
      // Another press is a round trip after the keys: once its seek shows, they have been handled.
      await drag(d, w, press - 40);
      await waitForScript(d, playHead, `▶ ${code(w.t(press - 40))}`);
      const now = await d.executeScript(lines);
      assert.deepEqual(now.map((l) => l.slice(0, 3)), before.map((l) => l.slice(0, 3)));
      assert.equal(await d.findElement(By.css('.ed-zoom input[type=range]')).isEnabled(), false);
      for (const label of ['「,」设起点', '「.」设终点'])
        assert.equal(await d.findElement(byText('button', label)).isEnabled(), false, label);
    } finally {
      await app.close();
    }
  });
});
