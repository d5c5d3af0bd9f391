// The interface kit and the window shell in the real program: select menus,
// toasts, the clipboard, the title bar, the directory picker, dropped files,
// downloads. Window states need the window manager of with-services.sh.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { geometry, openView, sh, sleep, waitForScript, windowOf } from './harness.mjs';

// Downloads go to a private folder named in a private XDG configuration.
const home = mkdtempSync(path.join(tmpdir(), 'qelvo-kit-'));
const downloads = path.join(home, '下载');
mkdirSync(path.join(home, 'config'), { recursive: true });
writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
process.env.XDG_CONFIG_HOME = path.join(home, 'config');

const menu = 'const m = document.querySelector(".gselect-menu"); return m && (() => { const r = m.getBoundingClientRect(); '
  + 'return { left: r.left, top: r.top, width: r.width, height: r.height, up: m.classList.contains("up"), '
  + 'scrolls: m.scrollHeight > m.clientHeight }; })()';
const boxOf = (id) => `return (() => { const r = document.querySelector("#${id} .gselect").getBoundingClientRect(); `
  + 'return { left: r.left, top: r.top, bottom: r.bottom, width: r.width, vw: innerWidth, vh: innerHeight }; })()';
const toastTitles = 'return [...document.querySelectorAll(".toast-title")].map((t) => t.textContent)';
const text = (id) => `return document.getElementById("${id}").textContent`;
// Waits for the entry animations (menu slide, toast drop-in) to end, so boxes are final.
const settle = (driver) => driver.executeAsyncScript(
  'const done = arguments[0]; Promise.all(document.getAnimations().map((a) => a.finished)).then(() => done(), () => done())');

describe('select, toasts and clipboard', () => {
  let view, driver;
  before(async () => { view = await openView('kit'); driver = view.driver; });
  after(async () => { await view.close(); });

  const trigger = (id) => driver.findElement(By.css(`#${id} .gselect-trigger`));

  test('menus open upward near the bottom and move left near the right edge', async () => {
    await trigger('sel-bottom').click();
    const b = await driver.executeScript(boxOf('sel-bottom'));
    await waitForScript(driver, 'return !!document.querySelector(".gselect-menu")', true);
    await settle(driver);
    let m = await driver.executeScript(menu);
    assert.equal(m.up, true);
    // Three options are estimated at 120 px: the menu's top is that far above the control, plus the gap.
    assert.equal(m.top, b.top - 120 - 4);
    await trigger('sel-bottom').click();
    await waitForScript(driver, 'return document.querySelectorAll(".gselect-menu").length', 0);

    await trigger('sel-right').click();
    const r = await driver.executeScript(boxOf('sel-right'));
    await settle(driver);
    m = await driver.executeScript(menu);
    // 15 CJK characters at 13 px plus 36 px: wider than the control, so pushed left to 8 px from the edge.
    assert.equal(m.width, 36 + 15 * 13);
    assert.equal(m.left, r.vw - m.width - 8);
    assert.equal(m.up, false);
    assert.equal(m.top, r.bottom + 4);
    await trigger('sel-right').click();
  });

  test('twenty options are estimated at 280 px and scroll; two at 120 px', async () => {
    await trigger('sel-many').click();
    await settle(driver);
    const m = await driver.executeScript(menu);
    assert.equal(m.height, 280);
    assert.equal(m.scrolls, true);
    await trigger('sel-many').click();
    const placements = await driver.executeScript(`const p = qelvoKit.menuPlacement;
      const box = { left: 100, top: 700, bottom: 734, width: 150 };
      return [2, 20].map((n) => p(box, { width: 1280, height: 820 }, Array.from({ length: n }, (_, i) => "x" + i)));`);
    assert.deepEqual(placements.map((p) => [p.up, p.top]), [[true, 700 - 120 - 4], [true, 700 - 280 - 4]]);
  });

  test('the placement table', async () => {
    const cases = [
      // box, window, labels -> left, top, width, up
      [{ left: 20, top: 40, bottom: 74, width: 200 }, { width: 1280, height: 820 }, ['a', 'b'], { left: 20, top: 78, width: 200, up: false }],
      [{ left: 2, top: 40, bottom: 74, width: 90 }, { width: 1280, height: 820 }, ['短'], { left: 8, top: 78, width: 120, up: false }],
      // Little room below, but less above: still downward.
      [{ left: 20, top: 60, bottom: 94, width: 200 }, { width: 1280, height: 200 }, ['a', 'b', 'c'], { left: 20, top: 98, width: 200, up: false }],
      // Upward never starts above 8 px.
      [{ left: 20, top: 150, bottom: 184, width: 200 }, { width: 1280, height: 200 }, Array(20).fill('a'), { left: 20, top: 8, width: 200, up: true }],
      // Mixed label: 36 + 2 x 13 + 3 x 7.5 = 84.5, with the punctuation range counted wide.
      [{ left: 1200, top: 40, bottom: 74, width: 60 }, { width: 1280, height: 820 }, ['字幕abc', '「」、。〇〇〇〇〇〇'], { left: 1280 - 166 - 8, top: 78, width: 166, up: false }],
    ];
    const got = await driver.executeScript('return arguments[0].map(([b, v, l]) => qelvoKit.menuPlacement(b, v, l))', cases);
    assert.deepEqual(got, cases.map((c) => c[3]));
  });

  test('an option reports its value; the chosen one is marked; Escape and outside presses change nothing', async () => {
    await trigger('sel-top').click();
    assert.equal(await trigger('sel-top').getAttribute('aria-expanded'), 'true');
    await driver.findElement(By.xpath('//*[contains(@class,"gselect-option")][.//span[text()="选项 2"]]')).click();
    await waitForScript(driver, text('sel-log'), 'sel-top=2');
    await waitForScript(driver, 'return document.querySelector("#sel-top .gselect-value").textContent', '选项 2');
    assert.equal(await trigger('sel-top').getAttribute('aria-expanded'), 'false');

    await trigger('sel-top').click();
    const options = await driver.executeScript(`return [...document.querySelectorAll(".gselect-option")].map((o) =>
      [o.getAttribute("role"), o.getAttribute("aria-selected"), o.textContent])`);
    assert.deepEqual(options, [['option', 'false', '选项 1'], ['option', 'true', '选项 2✓'], ['option', 'false', '选项 3']]);
    assert.equal(await driver.executeScript('return document.querySelector(".gselect-menu").getAttribute("role")'), 'listbox');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitForScript(driver, 'return document.querySelectorAll(".gselect-menu").length', 0);

    await trigger('sel-top').click();
    await driver.actions().move({ x: 700, y: 600 }).click().perform();  // an empty part of the window
    await waitForScript(driver, 'return document.querySelectorAll(".gselect-menu").length', 0);
    // Opening the menu again is a round trip after the outside click: once it shows, the click has been handled.
    await trigger('sel-top').click();
    await waitForScript(driver, 'return document.querySelectorAll(".gselect-menu").length', 1);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitForScript(driver, 'return document.querySelectorAll(".gselect-menu").length', 0);
    assert.equal(await driver.executeScript(text('sel-log')), 'sel-top=2');
  });

  test('an empty list says so, and scrolling moves the menu with its control', async () => {
    await trigger('sel-empty').click();
    assert.equal(await driver.executeScript('return document.querySelector(".gselect-menu").textContent'), '无选项');
    assert.equal(await driver.executeScript('return document.querySelector("#sel-empty .gselect-value").textContent'), '请选择');
    await trigger('sel-empty').click();

    await trigger('sel-scroll').click();
    await settle(driver);
    const before = await driver.executeScript(menu);
    await driver.executeScript('document.getElementById("scroller").scrollTop = 30');
    await waitForScript(driver, 'return document.querySelector(".gselect-menu").getBoundingClientRect().top', before.top - 30);
    await trigger('sel-scroll').click();
  });

  test('a fourth toast drops the oldest, and toasts go by themselves', async () => {
    for (let i = 0; i < 4; i++) await driver.findElement(By.id('toast')).click();
    await waitForScript(driver, toastTitles, ['提示 2', '提示 3', '提示 4']);
    await settle(driver);
    const layer = await driver.executeScript(`const l = document.querySelector(".toast-layer");
      const t = l.querySelector(".toast"); return [l.getAttribute("aria-live"), getComputedStyle(l).pointerEvents,
      t.querySelector(".toast-caption").textContent, t.querySelector(".toast-icon").textContent, t.getBoundingClientRect().top]`);
    assert.deepEqual(layer, ['polite', 'none', 'QELVO', 'i', 72]);
    await waitForScript(driver, toastTitles, [], 8000);
  });

  test('a toast\'s action button runs once and dismisses the toast', async () => {
    await driver.findElement(By.id('toast-action')).click();
    await waitForScript(driver, toastTitles, ['你覆盖了 小林 刚才的修改']);
    await settle(driver);
    const restore = await driver.findElement(By.xpath('//div[contains(@class,"toast")]//button[normalize-space()="恢复"]'));
    await restore.click();
    await waitForScript(driver, text('restored'), '1');
    await waitForScript(driver, toastTitles, []);
  });

  test('copying puts the text on the system clipboard with a toast; a refused copy says so', async () => {
    await driver.findElement(By.id('copy')).click();
    await waitForScript(driver, toastTitles, ['已复制命令']);
    assert.equal(sh('xclip', '-o', '-selection', 'clipboard'), 'ffmpeg -i 输入.mkv -c:v libx264 out.mp4');

    await driver.findElement(By.id('copy-fail')).click();
    await waitForScript(driver, text('copy-result'), 'failed');
    const last = await driver.executeScript(`const t = [...document.querySelectorAll(".toast")].pop();
      return [t.className, t.querySelector(".toast-title").textContent, t.querySelector(".toast-body").textContent]`);
    assert.deepEqual(last, ['toast err', '复制失败', '浏览器拦了剪贴板权限，手动选中内容再复制']);
  });

  test('a file dropped on the page reaches its handler with its path', async () => {
    // The window system's drop cannot be made from here: the shell's own
    // intake of a drop's URI list is called instead, then the page's drop.
    const uris = ['file:///tmp/%E5%AD%97%E5%B9%95%201.ass', 'https://example.com/x.ass', 'file:///tmp/b.mkv'];
    await driver.executeAsyncScript('const [u, done] = arguments; qelvo.ask({ dropUris: u }).then(done, done)', uris);
    await driver.executeScript(`document.getElementById("drop").dispatchEvent(
      new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }))`);
    await waitForScript(driver, text('dropped'), '/tmp/字幕 1.ass\n/tmp/b.mkv');
    // Taken once: a drop without files gives nothing.
    await driver.executeScript(`document.getElementById("drop").dispatchEvent(
      new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }))`);
    await waitForScript(driver, text('dropped'), '(none)');
  });

  test('downloading the same name twice keeps both files', async () => {
    await driver.findElement(By.id('download')).click();
    await driver.findElement(By.id('download')).click();
    await waitForScript(driver, text('saved'), `${downloads}/字幕.srt\n${downloads}/字幕 (1).srt`);
    assert.deepEqual(readdirSync(downloads).sort(), ['字幕 (1).srt', '字幕.srt']);
    assert.equal(readFileSync(path.join(downloads, '字幕 (1).srt'), 'utf8'), '1\n00:00:01,000 --> 00:00:02,000\n你好\n');
  });
});

describe('window shell', () => {
  let view, driver, win;
  before(async () => {
    view = await openView('kit');
    driver = view.driver;
    await waitForScript(driver, 'return document.documentElement.classList.contains("is-desktop")', true);
    win = windowOf(view);
  });
  after(async () => { await view.close(); });

  const maxButton = 'return document.querySelectorAll(".titlebar-btn")[1].getAttribute("title")';

  test('opens centred at 1280 x 820 with its own title bar and cannot shrink below 1000 x 660', async () => {
    assert.deepEqual(await driver.executeScript('return [innerWidth, innerHeight]'), [1280, 820]);
    const g = geometry(win);
    const [sw, sh_] = await driver.executeScript('return [screen.width, screen.height]');
    assert.deepEqual([g.X, g.Y], [(sw - 1280) / 2, (sh_ - 820) / 2]);
    assert.equal(sh('xdotool', 'getwindowname', win), 'Tarnel·字幕协同工作台 · QELVO Tools');
    const bar = await driver.executeScript(`const b = document.querySelector(".titlebar"); const r = b.getBoundingClientRect();
      return [getComputedStyle(b).display, r.top, r.height, r.width, [...b.querySelectorAll(".titlebar-btn")].map((x) => x.title)]`);
    assert.deepEqual(bar, ['flex', 0, 34, 1280, ['最小化', '最大化', '关闭']]);
    // Every size the page takes is kept; a later resize that shows is the round trip after the small one.
    await driver.executeScript('window.smallest = [innerWidth, innerHeight]; addEventListener("resize", () => { '
      + 'window.smallest = [Math.min(smallest[0], innerWidth), Math.min(smallest[1], innerHeight)]; })');
    sh('xdotool', 'windowsize', win, '600', '400');
    sh('xdotool', 'windowsize', win, '1100', '700');
    await waitForScript(driver, 'return [innerWidth, innerHeight]', [1100, 700]);
    const [w, h] = await driver.executeScript('return smallest');
    assert.ok(w >= 1000 && h >= 660, `shrunk to ${w} x ${h}`);
    sh('xdotool', 'windowsize', win, '1280', '820');
    await waitForScript(driver, 'return [innerWidth, innerHeight]', [1280, 820]);
  });

  test('the window resizes from its edges although it has no frame', async () => {
    const g = geometry(win);
    sh('xdotool', 'mousemove', String(g.X + g.WIDTH - 2), String(g.Y + 400), 'mousedown', '1');
    for (const dx of [30, 60, 90]) {
      sh('xdotool', 'mousemove', String(g.X + g.WIDTH - 2 + dx), String(g.Y + 400));
      await sleep(100);  // pointer motion spread over time, as the window manager's resize sees from a hand
    }
    sh('xdotool', 'mouseup', '1');
    await waitForScript(driver, 'return innerWidth', 1280 + 90);
    sh('xdotool', 'windowsize', win, '1280', '820');
    await waitForScript(driver, 'return innerWidth', 1280);
  });

  test('the title bar maximises and restores, by button and by double click, and follows outside changes', async () => {
    await driver.findElement(By.css('.titlebar-btn[title="最大化"]')).click();
    await waitForScript(driver, 'return innerWidth === screen.width', true);
    await waitForScript(driver, maxButton, '还原');
    await driver.findElement(By.css('.titlebar-btn[title="还原"]')).click();
    await waitForScript(driver, 'return innerWidth', 1280);
    await waitForScript(driver, maxButton, '最大化');

    await driver.actions().doubleClick(driver.findElement(By.css('.titlebar-name'))).perform();
    await waitForScript(driver, maxButton, '还原');
    // Restored by the window manager, not by the page.
    sh('wmctrl', '-i', '-r', win, '-b', 'remove,maximized_vert,maximized_horz');
    await waitForScript(driver, maxButton, '最大化');
  });

  test('minimise hides the window', async () => {
    // A click through WebDriver waits for a frame that a hidden window never draws.
    await driver.executeScript('document.querySelector(\'.titlebar-btn[title="最小化"]\').click()');
    const hidden = () => sh('xprop', '-id', win, '_NET_WM_STATE').includes('_NET_WM_STATE_HIDDEN');
    for (let i = 0; i < 50 && !hidden(); i++) await sleep(100);
    assert.ok(hidden(), 'the window was not minimised');
    sh('xdotool', 'windowactivate', '--sync', win);
    await waitForScript(driver, 'return document.visibilityState', 'visible');
  });

  test('cancelling the directory picker leaves the field unchanged', async () => {
    await driver.findElement(By.id('pick-dir')).click();
    let dialog = '';
    for (let i = 0; i < 100 && !dialog; i++) {
      try { dialog = sh('xdotool', 'search', '--onlyvisible', '--name', '^选择工具目录$'); } catch { await sleep(100); }
    }
    assert.ok(dialog, 'the chooser did not open');
    sh('xdotool', 'windowactivate', '--sync', dialog.split('\n')[0]);
    sh('xdotool', 'key', 'Escape');
    await waitForScript(driver, text('picks'), '1');
    assert.equal(await driver.executeScript('return document.getElementById("dir-field").value'), '  /tmp  ');
  });

  test('a screenshot of the window with toasts', async () => {
    await driver.findElement(By.id('copy')).click();
    await driver.findElement(By.id('copy-fail')).click();
    await driver.findElement(By.id('toast')).click();
    await waitForScript(driver, 'return document.querySelectorAll(".toast").length', 3);
    await driver.findElement(By.css('#sel-top .gselect-trigger')).click();
    await settle(driver);
    const dir = process.env.QELVO_ARTIFACTS || path.join(tmpdir(), 'qelvo-artifacts');
    mkdirSync(dir, { recursive: true });
    sh('import', '-window', 'root', path.join(dir, 'kit-window.png'));
  });

  test('closing ends the program', async () => {
    const pid = sh('pgrep', '-P', String(view.webdriverPid), '-n');
    // The session ends with the window, so the click itself may fail.
    await driver.findElement(By.css('.titlebar-btn[title="关闭"]')).click().catch(() => {});
    for (let i = 0; i < 100; i++) {
      try { process.kill(Number(pid), 0); } catch { return; }
      await sleep(100);
    }
    assert.fail('the program is still running');
  });
});
