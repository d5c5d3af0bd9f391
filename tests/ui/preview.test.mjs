// The editor's preview style panel in the real window against a real
// qelvo-server: the defaults, the first change, the quick presets, the fonts
// the page measured as installed, and a guest who can change nothing.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, until } from 'selenium-webdriver';
import { waitForScript, waitForScriptMatch } from './harness.mjs';
import { byText, newDataFolder, openAsGuest, openEditor, openSignedIn, startServer } from './app.mjs';

// What the panel shows: field labels, colours, pressed chips, selects, disabled controls.
const shown = `const p = document.querySelector(".preview-panel");
  if (!p) return null;
  return {
    labels: [...p.querySelectorAll(".preview-fields .label")].map((l) => l.textContent),
    colours: [...p.querySelectorAll("input[type=color]")].map((i) => i.value),
    pressed: [...p.querySelectorAll(".chip")].filter((c) => c.getAttribute("aria-pressed") === "true").map((c) => c.textContent),
    selects: [...p.querySelectorAll(".gselect-value")].map((v) => v.textContent),
    enabled: [...p.querySelectorAll("button, input")].filter((c) => !c.disabled).length,
  };`;

async function openPreview(driver) {
  await openEditor(driver);
  await driver.wait(until.elementLocated(By.css('.preview-panel')), 10000);
  await driver.executeScript('document.querySelector(".preview-panel").scrollIntoView({ block: "center" })');
}

// Waits until the panel's view, with `pick` applied, equals `expected`.
async function waitForPanel(driver, pick, expected) {
  let last;
  try {
    await waitForScriptMatch(driver, shown, (view) => JSON.stringify(last = pick(view)) === JSON.stringify(expected), 10000);
  } catch {
    assert.deepEqual(last, expected);
  }
}

const chip = (driver, label) => driver.findElement(By.xpath(`//*[contains(@class,"preview-chips")]/button[normalize-space(.)="${label}"]`));

describe('preview style panel with the edit right', () => {
  let server, app, d;
  before(async () => {
    server = await startServer();
    app = await openSignedIn(server, newDataFolder());
    d = app.driver;
    await openPreview(d);
  });
  after(async () => {
    await app.close();
    server.stop();
  });

  test('defaults, then the first change keeps every other field at its default', async () => {
    const all = (v) => v && [v.labels, v.colours, v.pressed, v.selects];
    const defaults = [['字体', '字号 34px', '背景不透明度 50%', '文字色', '背景色', '位置'], ['#ffffff', '#0a0a0a'], ['◰'],
      ['跟随界面（系统默认）', '画面底部']];
    await waitForPanel(d, all, defaults);
    await (await chip(d, 'B')).click();
    await waitForPanel(d, all, [defaults[0], defaults[1], ['B', '◰'], defaults[3]]);
    await (await chip(d, 'B')).click();
    await waitForPanel(d, all, defaults);
  });

  test('a preset keeps the size and the position and sets its five fields', async () => {
    await d.executeScript('const s = document.querySelector(".preview-panel input[type=range]"); s.value = "48"; '
      + 's.dispatchEvent(new Event("input", { bubbles: true }))');
    const triggers = await d.findElements(By.css('.preview-panel .gselect-trigger'));
    await triggers[1].click();
    await d.wait(until.elementLocated(By.xpath('//*[contains(@class,"gselect-option")][normalize-space(.)="画面顶部"]')), 5000).click();
    await d.findElement(byText('button', '黄字黑底')).click();
    await waitForPanel(d, (v) => v && [v.labels[1], v.labels[2], v.colours, v.pressed, v.selects[1]],
      ['字号 48px', '背景不透明度 55%', ['#ffe100', '#0a0a0a'], ['B'], '画面顶部']);
    await d.findElement(byText('button', '红底白字')).click();
    await waitForPanel(d, (v) => v && [v.labels[1], v.labels[2], v.colours, v.pressed],
      ['字号 48px', '背景不透明度 92%', ['#ffffff', '#b1060f'], ['B']]);
  });

  test('the font list offers what this page renders and nothing it cannot', async () => {
    // Times New Roman is drawn here by its metric-compatible stand-in from
    // fonts-urw-base35; 微软雅黑 is not installed, and a made-up family
    // measures exactly like the monospace fallback.
    const probe = 'const c = document.createElement("canvas").getContext("2d"); '
      + 'const w = (f) => { c.font = `72px ${f}`; return c.measureText("QW@Ahjuilgwm169").width; }; '
      + 'return ["\\"Times New Roman\\", monospace", "\\"No Such Family 9f3\\", monospace"].map((f) => w(f) === w("monospace"))';
    assert.deepEqual(await d.executeScript(probe), [false, true]);
    await (await d.findElements(By.css('.preview-panel .gselect-trigger')))[0].click();
    const option = await d.wait(until.elementLocated(By.xpath('//*[contains(@class,"gselect-option")][normalize-space(.)="Times New Roman"]')), 5000);
    const options = await d.executeScript('return [...document.querySelectorAll(".gselect-option")].map((o) => o.textContent.trim())');
    assert.match(options[0], /^跟随界面（系统默认）/);
    assert.ok(!options.includes('微软雅黑'), options.join(', '));
    await option.click();
    await waitForPanel(d, (v) => v && v.selects[0], 'Times New Roman');
  });
});

describe('preview style panel for a guest', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => server.stop());

  test('every control is disabled and forced clicks change nothing', async () => {
    const app = await openAsGuest(server);
    const d = app.driver;
    try {
      await openPreview(d);
      await waitForPanel(d, (v) => v && v.enabled, 0);
      const desc = await d.executeScript('return document.querySelector(".preview-panel .section-desc").textContent');
      assert.ok(desc.endsWith(' 当前为只读身份，样式控件已锁定。'), desc);

      await d.executeScript('document.querySelectorAll(".preview-panel [disabled]").forEach((e) => e.removeAttribute("disabled"))');
      await (await chip(d, 'B')).click();
      await d.findElement(byText('button', '黄字黑底')).click();
      // Switching the editor's layout is a round trip after the clicks: once it shows, they have been handled.
      await d.findElement(byText('button', '上下')).click();
      await waitForScript(d, 'return [...document.querySelectorAll(\'[aria-label="编辑器布局"] button\')].map((b) => b.getAttribute("aria-pressed")).join()',
        'false,true');
      const v = await d.executeScript(shown);
      assert.deepEqual([v.labels[2], v.colours, v.pressed], ['背景不透明度 50%', ['#ffffff', '#0a0a0a'], ['◰']]);
    } finally {
      await app.close();
    }
  });
});
