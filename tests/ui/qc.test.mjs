// The QC checklist view in the real window of the product program, against a
// real qelvo-server on loopback, with a real state file on a fresh data folder.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { waitForScript } from './harness.mjs';
import { adminPassword, choose, logOut, newDataFolder, openNav, openSignedIn, screen, signIn, startServer } from './app.mjs';

// What the view shows, as JSON (an object's keys come back from the page in no set order): the counters, each row "category|label|result|note", and the advice with its kind.
const shown = `const v = document.querySelector(".qc-view");
  if (!v) return null;
  return JSON.stringify({ counts: [...v.querySelectorAll(".qc-count")].map((c) => c.textContent),
    rows: [...v.querySelectorAll(".qc-table tbody tr")].map((r) => [r.cells[0].textContent, r.cells[1].textContent,
      r.querySelector(".gselect-value").textContent, r.querySelector("input").value].join("|")),
    advice: (v.querySelector(".qc-advice.warn-box") ? "warn: " : "note: ") + v.querySelector(".qc-advice").textContent });`;
const waitShown = (d, expected, timeout) => waitForScript(d, shown, JSON.stringify(expected), timeout);

const labels = [['翻译', '专有名词与术语库一致'], ['翻译', '无漏译 / 误译'], ['时间轴', '无重叠 / 无超长行'], ['时间轴', '口型 / 语气同步'],
  ['特效', 'OP/ED 卡拉OK 正常'], ['特效', 'Signs 字体嵌入'], ['视频', '无压损 / 无掉帧'], ['音频', '音画同步 / 音轨完整'],
  ['封装', '字体附件 / 章节完整']];
const rowsWith = (results, notes = {}) => labels.map(([c, l], i) => `${c}|${l}|${results[i]}|${notes[i] ?? ''}`);
const none = '暂无不通过项，可进入封装 / 发布。';

const rowOf = (d, label) => d.findElement(By.xpath(`//table[contains(@class,"qc-table")]//tr[td[2][normalize-space(.)=${JSON.stringify(label)}]]`));
const setResult = async (d, i, result) => choose(d, await (await rowOf(d, labels[i][1])).findElement(By.css('.gselect')), result);

// The program on a fresh data folder, the administrator signed in, the QC view shown.
async function openAsAdmin(server) {
  const app = await openSignedIn(server, newDataFolder());
  try {
    await openNav(app.driver, '质检 QC');
    return app;
  } catch (e) {
    await app.close();
    throw e;
  }
}

describe('QC view', () => {
  let server;
  beforeEach(async () => { server = await startServer(); });
  afterEach(() => server.stop());

  test('results change the counters and the advice; notes are kept; another team has no items', async () => {
    const login = await server.api('POST', '/login', { username: 'admin', password: adminPassword });
    assert.ok((await server.api('POST', '/teams', { name: '乙组' }, login.data.token)).ok);
    const app = await openAsAdmin(server);
    const d = app.driver;
    try {
      const fresh = Array(9).fill('不适用');
      await waitShown(d, { counts: ['通过 0', '不通过 0', '待检 9'], rows: rowsWith(fresh), advice: `note: ${none}` }, 20000);
      assert.equal(await d.findElement(By.css('.qc-view .page-head h1')).getText(), '质检 QC');

      // Five passed, three failed, one left.
      const results = ['通过', '通过', '不通过', '通过', '不通过', '通过', '不通过', '通过', '不适用'];
      for (const [i, r] of results.entries()) if (r !== '不适用') await setResult(d, i, r);
      await waitShown(d, { counts: ['通过 5', '不通过 3', '待检 1'], rows: rowsWith(results),
        advice: 'warn: 存在 3 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。' });

      // A note, keystroke by keystroke.
      await (await rowOf(d, labels[2][1])).findElement(By.css('input[placeholder="问题记录"]')).sendKeys('第 12 行重叠');
      const notes = { 2: '第 12 行重叠' };
      // The failures cleared one by one: the last one to "不适用" brings the note back.
      await setResult(d, 2, '通过');
      await setResult(d, 4, '通过');
      results[2] = '通过';
      results[4] = '通过';
      await waitShown(d, { counts: ['通过 7', '不通过 1', '待检 1'], rows: rowsWith(results, notes),
        advice: 'warn: 存在 1 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。' });
      await setResult(d, 6, '不适用');
      results[6] = '不适用';
      const cleared = { counts: ['通过 7', '不通过 0', '待检 2'], rows: rowsWith(results, notes), advice: `note: ${none}` };
      await waitShown(d, cleared);

      // Shown anew, everything is as stored.
      await openNav(d, '更新日志');
      await openNav(d, '质检 QC');
      await waitShown(d, cleared, 20000);

      // Another team shows its own list: the server starts a new team with the nine items, none checked.
      await choose(d, await d.findElement(By.css('.side-team')), '乙组');
      const pending = labels.map(([c, l]) => `${c}|${l}|不适用|`).sort();
      await waitForScript(d, `const s = JSON.parse((() => { ${shown} })()); s.rows.sort(); return JSON.stringify(s);`,
        JSON.stringify({ counts: ['通过 0', '不通过 0', '待检 9'], rows: pending, advice: `note: ${none}` }), 20000);
      await choose(d, await d.findElement(By.css('.side-team')), 'Tarnel字幕组');
      await waitShown(d, cleared);
    } finally {
      await app.close();
    }
  });

  test('without the qc right the selects and notes are disabled while counters and advice show', async () => {
    const reg = await server.api('POST', '/register', { username: 'reader', password: 'secret-1', displayName: 'reader',
      identity: 'member', groupId: 't_qelvo' });
    assert.ok(reg.ok, JSON.stringify(reg));
    const app = await openAsAdmin(server);
    const d = app.driver;
    try {
      await waitForScript(d, 'return document.querySelectorAll(".qc-table tbody tr").length', 9, 20000);
      await setResult(d, 0, '不通过');
      await waitForScript(d, 'return document.querySelector(".qc-advice").textContent',
        '存在 1 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。');
      await logOut(d);

      await signIn(d, 'reader', 'secret-1');
      await waitForScript(d, screen, 'main', 20000);
      await openNav(d, '质检 QC');
      const results = ['不通过', ...Array(8).fill('不适用')];
      await waitShown(d, { counts: ['通过 0', '不通过 1', '待检 8'], rows: rowsWith(results),
        advice: 'warn: 存在 1 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。' }, 20000);
      await waitForScript(d, 'return !!document.querySelector(".ro-bar")', true);
      const controls = 'const rows = [...document.querySelectorAll(".qc-table tbody tr")]; return { '
        + 'selects: rows.filter((r) => r.querySelector(".gselect.disabled .gselect-trigger:disabled")).length, '
        + 'notes: rows.filter((r) => r.querySelector("input").disabled).length }';
      assert.deepEqual(await d.executeScript(controls), { selects: 9, notes: 9 });
      await d.executeScript('document.querySelector(".qc-table .gselect-trigger").click()');
      assert.equal(await d.executeScript('return document.querySelectorAll(".gselect-menu").length'), 0);
    } finally {
      await app.close();
    }
  });
});
