// The pipeline view in the real window of the product program, against a real
// qelvo-server on loopback, with a real state file on a fresh data folder.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { waitForScript } from './harness.mjs';
import { adminPassword, byText, choose, logOut, newDataFolder, openNav, openSignedIn, screen, signIn, startServer } from './app.mjs';

// What the view shows, as JSON (an object's keys come back from the page in no set order): chooser,
// tags row, episode rows "code|title|done|bar%", the opened episode's heading.
const shown = `const v = document.querySelector(".pipeline-view");
  if (!v) return null;
  const rows = [...v.querySelectorAll(".episode-row")].map((r) => [...r.cells].slice(0, 3).map((c) => c.textContent)
    .concat(r.querySelector(".ep-bar-fill").style.width).join("|"));
  return JSON.stringify({ chooser: v.querySelector(".project-select .gselect-value").textContent,
    tags: v.querySelector(".project-tags")?.textContent ?? null, rows,
    opened: v.querySelector(".stage-head")?.textContent ?? null });`;

const projectChooser = (d) => d.findElement(By.css('.pipeline-view .project-select'));
// A row's first cell: the driver finds a table row itself not interactable.
const row = (d, code) => d.findElement(By.xpath(`//tr[contains(@class,"episode-row")]/td[1][normalize-space(.)=${JSON.stringify(code)}]`));
const card = (d, label) => d.findElement(By.xpath(`//div[contains(@class,"stage-card")][.//div[contains(@class,"stage-label")][normalize-space(.)=${JSON.stringify(label)}]]`));

async function waitShown(d, expected) {
  await waitForScript(d, shown, JSON.stringify(expected), 20000);
}

const seedRows = ['EP01|第 1 话|1/11|9%', 'EP02|第 2 话|1/11|9%', 'EP03|第 3 话|1/11|9%'];
const stageLabels = ['片源', '翻译', '校译', '润色', '时间轴', '特效字幕', '歌词特效', '压制', '质检', '封装', '发布'];

describe('pipeline view', () => {
  let server;
  beforeEach(async () => { server = await startServer(); });
  afterEach(() => server.stop());

  test('seed, creating a trimmed project, all stages done, person and note kept, closing on a project change', async () => {
    const app = await openSignedIn(server, newDataFolder());
    const d = app.driver;
    try {
      const seed = { chooser: '示例：深夜动画 S1（1080p BD）', tags: '当前项目1080pBDTV3 话', rows: seedRows, opened: null };
      await waitShown(d, seed);
      assert.equal(await d.findElement(By.css('.page-head h1')).getText(), '项目 / 流水线');

      // A blank name does nothing; the type chosen stays after creating.
      const name = await d.findElement(By.css('input[placeholder="新项目名称"]'));
      await name.sendKeys('   ');
      await d.findElement(byText('button', '新建项目')).click();
      // Choosing the type is a round trip after the click: once it shows, the click has been handled.
      await choose(d, await d.findElement(By.css('.project-type')), 'OVA');
      await waitForScript(d, 'return document.querySelector(".project-type .gselect-value").textContent', 'OVA');
      await waitShown(d, seed);
      await name.clear();
      await name.sendKeys('  新番  ');
      await d.findElement(byText('button', '新建项目')).click();
      await waitShown(d, { chooser: '新番（1080p BD）', tags: '当前项目1080pBDOVA1 话', rows: ['EP01|第 1 话|1/11|9%'], opened: null });
      assert.equal(await name.getAttribute('value'), '');
      assert.equal(await d.executeScript('return document.querySelector(".project-type .gselect-value").textContent'), 'OVA');

      // Every stage done: 11/11 and a full bar.
      await row(d, 'EP01').click();
      await waitForScript(d, 'return [...document.querySelectorAll(".stage-card .stage-label")].map((e) => e.textContent)', stageLabels);
      for (const label of stageLabels.slice(1)) await choose(d, await (await card(d, label)).findElement(By.css('.stage-status')), '已完成');
      await waitShown(d, { chooser: '新番（1080p BD）', tags: '当前项目1080pBDOVA1 话', rows: ['EP01|第 1 话|11/11|100%'],
        opened: 'EP01 · 第 1 话 — 环节状态' });
      assert.equal(await d.executeScript('return document.querySelectorAll(".stage-card .dot.s-done").length'), 11);

      // Person and note, keystroke by keystroke, survive showing the view anew.
      await (await card(d, '翻译')).findElement(By.css('input[placeholder="负责人"]')).sendKeys('小林');
      await (await card(d, '翻译')).findElement(By.css('input[placeholder="备注"]')).sendKeys('术语待定');
      await choose(d, await (await card(d, '压制')).findElement(By.css('.stage-status')), '阻塞');
      await openNav(d, '更新日志');
      await openNav(d, '项目 / 流水线');
      await waitShown(d, { chooser: '新番（1080p BD）', tags: '当前项目1080pBDOVA1 话', rows: ['EP01|第 1 话|10/11|91%'], opened: null });
      await row(d, 'EP01').click();
      const tl = await card(d, '翻译');
      await waitForScript(d, 'return [...document.querySelectorAll(".stage-card")].filter((c) => c.dataset.stage === "tl")'
        + '.map((c) => [...c.querySelectorAll("input")].map((i) => i.value).join("|"))[0]', '小林|术语待定');
      assert.equal(await tl.findElement(By.css('.stage-status .gselect-value')).getAttribute('textContent'), '已完成');
      assert.equal(await (await card(d, '压制')).findElement(By.css('.dot')).getAttribute('class'), 'dot s-blocked');

      // Clicking the opened row closes it; choosing another project closes it too.
      await row(d, 'EP01').click();
      await waitForScript(d, 'return document.querySelector(".stage-head")?.textContent ?? null', null);
      await row(d, 'EP01').click();
      await waitForScript(d, 'return document.querySelector(".stage-head")?.textContent ?? null', 'EP01 · 第 1 话 — 环节状态');
      await choose(d, await projectChooser(d), '示例：深夜动画 S1（1080p BD）');
      await waitShown(d, seed);
      // Closed for good: back on the first project, its episode stays closed.
      await choose(d, await projectChooser(d), '新番（1080p BD）');
      await waitShown(d, { chooser: '新番（1080p BD）', tags: '当前项目1080pBDOVA1 话', rows: ['EP01|第 1 话|10/11|91%'], opened: null });
    } finally {
      await app.close();
    }
  });

  test('switching team hides the project though it stays active; a read-only user can switch project but change nothing', async () => {
    const login = await server.api('POST', '/login', { username: 'admin', password: adminPassword });
    assert.ok(login.ok, JSON.stringify(login));
    assert.ok((await server.api('POST', '/teams', { name: '乙组' }, login.data.token)).ok);
    const reg = await server.api('POST', '/register', { username: 'reader', password: 'secret-1', displayName: 'reader',
      identity: 'member', groupId: 't_qelvo' });
    assert.ok(reg.ok, JSON.stringify(reg));

    const app = await openSignedIn(server, newDataFolder());
    const d = app.driver;
    try {
      await waitShown(d, { chooser: '示例：深夜动画 S1（1080p BD）', tags: '当前项目1080pBDTV3 话', rows: seedRows, opened: null });
      await d.findElement(By.css('input[placeholder="新项目名称"]')).sendKeys('新番');
      await d.findElement(byText('button', '新建项目')).click();
      const fresh = { chooser: '新番（1080p BD）', tags: '当前项目1080pBDTV1 话', rows: ['EP01|第 1 话|1/11|9%'], opened: null };
      await waitShown(d, fresh);

      // Another team: nothing of the project shows, the chooser offers nothing.
      await choose(d, await d.findElement(By.css('.side-team')), '乙组');
      await waitShown(d, { chooser: '请选择', tags: null, rows: [], opened: null });
      await d.findElement(By.css('.project-select .gselect-trigger')).click();
      await waitForScript(d, 'return document.querySelector(".gselect-menu")?.textContent ?? null', '无选项');
      await d.findElement(By.css('.project-select .gselect-trigger')).click();
      assert.equal(await d.executeScript('return document.querySelectorAll(".episode-panel").length'), 0);
      // Back: the same project again, since it stayed the active one.
      await choose(d, await d.findElement(By.css('.side-team')), 'Tarnel字幕组');
      await waitShown(d, fresh);
      await logOut(d);

      // Without the project right: choosing works, every changing control is disabled.
      // Signing in brings the view at once, never the no-team guide in its place for a moment
      // (showing it discards the view and what its fields held).
      await d.executeScript('window.sawGuide = false; new MutationObserver(() => { window.sawGuide ||= !!document.querySelector(".no-team"); })'
        + '.observe(document.body, { childList: true, subtree: true })');
      await signIn(d, 'reader', 'secret-1');
      await waitForScript(d, screen, 'main', 20000);
      await waitShown(d, fresh);
      assert.equal(await d.executeScript('return window.sawGuide'), false);
      await waitForScript(d, 'return !!document.querySelector(".ro-bar")', true);
      assert.equal(await d.findElement(byText('button', '新建项目')).isEnabled(), false);
      await choose(d, await projectChooser(d), '示例：深夜动画 S1（1080p BD）');
      await waitShown(d, { chooser: '示例：深夜动画 S1（1080p BD）', tags: '当前项目1080pBDTV3 话', rows: seedRows, opened: null });
      await row(d, 'EP02').click();
      await waitForScript(d, 'return document.querySelector(".stage-head")?.textContent ?? null', 'EP02 · 第 2 话 — 环节状态');
      const controls = 'const cards = [...document.querySelectorAll(".stage-card")]; return { cards: cards.length, '
        + 'selects: cards.filter((c) => c.querySelector(".gselect.disabled .gselect-trigger:disabled")).length, '
        + 'inputs: cards.flatMap((c) => [...c.querySelectorAll("input")]).filter((i) => i.disabled).length }';
      assert.deepEqual(await d.executeScript(controls), { cards: 11, selects: 11, inputs: 22 });
      // A press on a disabled chooser opens no menu.
      await d.executeScript('document.querySelector(".stage-card .stage-status .gselect-trigger").click()');
      assert.equal(await d.executeScript('return document.querySelectorAll(".gselect-menu").length'), 0);
      await waitShown(d, { chooser: '示例：深夜动画 S1（1080p BD）', tags: '当前项目1080pBDTV3 话', rows: seedRows,
        opened: 'EP02 · 第 2 话 — 环节状态' });
    } finally {
      await app.close();
    }
  });
});
