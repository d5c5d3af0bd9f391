// The translation view in the real window of the product program, against a
// real qelvo-server on loopback, with the work state written beforehand by
// qelvo-cli into a fresh data folder.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { waitForScript } from './harness.mjs';
import { adminPassword, byText, dataFolderWith, openNav, openSignedIn, startServer } from './app.mjs';

const team = 't_qelvo';
const seg = (id, source, status = 'untranslated', target = '', teamId = team, index = 0) =>
  ({ id, index, source, target, status, teamId });
const seedTerms = [
  { id: 'g_a', src: '先輩', dst: '前辈', note: '职场/学校通用尊称', teamId: team },
  { id: 'g_b', src: 'お疲れ様', dst: '辛苦了', note: '寒暄', teamId: team },
];

// A data folder holding `state` as this device's stored work state, on the translation view.
const dataWith = (state) => dataFolderWith({ activeView: 'translation', activeTeamId: team, ...state });

const counters = 'return [...document.querySelectorAll(".seg-counters .tag")].map((t) => t.textContent.trim())';
const rowIds = 'return [...document.querySelectorAll(".seg-row")].map((r) => r.dataset.seg)';
const glossaryRows = 'return [...document.querySelectorAll(".glossary-panel tbody tr")]'
  + '.map((r) => [...r.querySelectorAll("td")].slice(0, 3).map((c) => c.textContent))';
const rowState = (id) => `const r = document.querySelector('.seg-row[data-seg="${id}"]');`
  + ' return r ? [r.querySelector("textarea").value, r.querySelector(".gselect-value").textContent] : null';

const row = (d, id) => d.findElement(By.css(`.seg-row[data-seg="${id}"]`));
const target = async (d, id) => (await row(d, id)).findElement(By.css('textarea[aria-label="译文"]'));

// Signed in on `data`, the translation view shown.
const openTranslation = (server, data, username, password) =>
  openSignedIn(server, data, username, password, { shown: '.translation-view', timeout: 30000 });

async function clearField(element) {
  await element.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
}

// The row may sit below the fold until scrolled: bring the button into view before clicking.
async function mt(d, id) {
  const button = await (await row(d, id)).findElement(By.xpath('.//button[normalize-space(.)="MT 占位"]'));
  await d.executeScript('arguments[0].scrollIntoView({ block: "center" })', button);
  await button.click();
}

describe('translation view', () => {
  let server;
  beforeEach(async () => { server = await startServer(); });
  afterEach(() => server.stop());

  test('states on typing and clearing, counters, MT placeholder, term base, team scoping', async () => {
    const data = dataWith({
      segments: [
        seg('seg_twice', '先輩、今日も先輩に会った', 'untranslated', '', team, 0),
        seg('seg_done', 'お疲れ様です、先輩', 'reviewed', '辛苦了，学长', team, 1),
        seg('seg_plain', 'ただいま\n帰りました', 'untranslated', '', team, 2),
        seg('seg_other', '他の組の先輩', 'untranslated', '', 't_other', 3),
        seg('seg_spaces', 'a   b   c', 'translated', '旧译', team, 4),
      ],
      // Another team's entry first: it must be neither shown nor used.
      glossary: [{ id: 'g_other', src: '先輩', dst: '学姐', note: '', teamId: 't_other' }, ...seedTerms],
    });
    const app = await openTranslation(server, data, 'admin', adminPassword);
    const d = app.driver;
    try {
      await waitForScript(d, rowIds, ['seg_twice', 'seg_done', 'seg_plain', 'seg_spaces'], 20000);
      assert.deepEqual(await d.executeScript(counters), ['未译 2', '翻译中 0', '已译 1', '已校 1']);
      assert.deepEqual(await d.executeScript(glossaryRows),
        [['先輩', '前辈', '职场/学校通用尊称'], ['お疲れ様', '辛苦了', '寒暄']]);
      assert.equal(await (await row(d, 'seg_plain')).findElement(By.css('.seg-src')).getText(), 'ただいま\n帰りました');

      // Typing into an untranslated line starts it; clearing returns it; a reviewed line keeps its state.
      await (await target(d, 'seg_twice')).sendKeys('前');
      await waitForScript(d, rowState('seg_twice'), ['前', '翻译中']);
      await waitForScript(d, counters, ['未译 1', '翻译中 1', '已译 1', '已校 1']);
      await clearField(await target(d, 'seg_twice'));
      await waitForScript(d, rowState('seg_twice'), ['', '未译']);
      await (await target(d, 'seg_done')).sendKeys('们');
      await waitForScript(d, rowState('seg_done'), ['辛苦了，学长们', '已校']);
      await clearField(await target(d, 'seg_done'));
      await waitForScript(d, rowState('seg_done'), ['', '未译']);
      await waitForScript(d, counters, ['未译 3', '翻译中 0', '已译 1', '已校 0']);

      // MT: only the first occurrence; the first matching entry of the list; otherwise the prefix.
      await mt(d, 'seg_twice');
      await waitForScript(d, rowState('seg_twice'), ['前辈、今日も先輩に会った', '已译']);
      await mt(d, 'seg_done');
      await waitForScript(d, rowState('seg_done'), ['お疲れ様です、前辈', '已译']);
      await mt(d, 'seg_plain');
      await waitForScript(d, rowState('seg_plain'), ['[MT] ただいま\n帰りました', '已译']);
      await waitForScript(d, counters, ['未译 0', '翻译中 0', '已译 4', '已校 0']);

      // Adding needs a term and a translation; a blank-only term is kept as typed and matches.
      const input = (label) => d.findElement(By.css(`.glossary-add input[aria-label="${label}"]`));
      await (await input('原文')).sendKeys('   ');
      await d.findElement(byText('button', '添加')).click();
      assert.equal(await (await input('原文')).getAttribute('value'), '   ');
      assert.equal((await d.executeScript(glossaryRows)).length, 2);
      await (await input('译名')).sendKeys('【空】');
      await d.findElement(byText('button', '添加')).click();
      await waitForScript(d, 'return document.querySelectorAll(".glossary-panel tbody tr").length', 3);
      assert.deepEqual((await d.executeScript(glossaryRows))[2], ['   ', '【空】', '']);
      for (const label of ['原文', '译名', '备注']) assert.equal(await (await input(label)).getAttribute('value'), '');
      await mt(d, 'seg_spaces');
      await waitForScript(d, rowState('seg_spaces'), ['a【空】b   c', '已译']);

      // Deleting takes the entry out at once; MT then falls back to the next match.
      await d.findElement(By.xpath('//div[contains(@class,"glossary-panel")]//tr[td[1]="先輩"]//button')).click();
      await waitForScript(d, glossaryRows, [['お疲れ様', '辛苦了', '寒暄'], ['   ', '【空】', '']]);
      await mt(d, 'seg_done');
      await waitForScript(d, rowState('seg_done'), ['辛苦了です、先輩', '已译']);

      // The state select stores exactly the chosen state; the person is stored as typed.
      await (await row(d, 'seg_plain')).findElement(By.css('.gselect-trigger')).click();
      await d.wait(until.elementLocated(By.xpath('//*[contains(@class,"gselect-option")][normalize-space(.)="已校"]')),
        10000).click();
      await waitForScript(d, rowState('seg_plain'), ['[MT] ただいま\n帰りました', '已校']);
      await (await row(d, 'seg_plain')).findElement(By.css('input[aria-label="负责人"]')).sendKeys('小林');
      await waitForScript(d, counters, ['未译 0', '翻译中 0', '已译 3', '已校 1']);

      // The view made afresh shows what the store kept; the other team's line is still hidden.
      await openNav(d, '更新日志');
      await openNav(d, '翻译协作');
      await waitForScript(d, rowState('seg_plain'), ['[MT] ただいま\n帰りました', '已校']);
      assert.equal(await (await row(d, 'seg_plain')).findElement(By.css('input[aria-label="负责人"]')).getAttribute('value'),
        '小林');
      assert.deepEqual(await d.executeScript(rowIds), ['seg_twice', 'seg_done', 'seg_plain', 'seg_spaces']);
    } finally {
      await app.close();
    }
  });

  test('the segments and the term base read as tables: rows of column headers and of cells', async () => {
    const data = dataWith({ segments: [seg('seg_one', '先輩'), seg('seg_two', 'ただいま', 'reviewed', '我回来了', team, 1)],
      glossary: seedTerms });
    const app = await openTranslation(server, data, 'admin', adminPassword);
    const d = app.driver;
    try {
      await waitForScript(d, rowIds, ['seg_one', 'seg_two'], 20000);
      // A table's role, then each row: its header cells' texts, or "cell" for each data cell.
      const tableOf = (css) => `const t = document.querySelector(${JSON.stringify(css)}); return [t.getAttribute("role"),`
        + ' [...t.querySelectorAll("[role=row]")].map((r) => [...r.querySelectorAll("[role=columnheader], [role=cell]")]'
        + '.map((c) => c.getAttribute("role") === "cell" ? "cell" : c.textContent))]';
      assert.deepEqual(await d.executeScript(tableOf('.seg-table')), ['table',
        [['#', '原文', '译文', '状态', '负责人', '操作'], Array(6).fill('cell'), Array(6).fill('cell')]]);
      assert.deepEqual(await d.executeScript(tableOf('.glossary-panel table')), ['table',
        [['原文', '译名', '备注', ''], Array(4).fill('cell'), Array(4).fill('cell')]]);
      // The engine's accessibility tree reads the grid of boxes as a table too.
      const roleOf = async (css) => (await d.findElement(By.css(css))).getAriaRole();
      assert.deepEqual([await roleOf('.seg-table'), await roleOf('.seg-head'), await roleOf('.seg-head .seg-src'),
        await roleOf('.seg-row'), await roleOf('.seg-row .seg-src')], ['table', 'row', 'columnheader', 'row', 'cell']);
    } finally {
      await app.close();
    }
  });

  test('without the translate right everything is shown and disabled', async () => {
    const reg = await server.api('POST', '/register', { username: 'xiaolin', password: 'secret-1', displayName: '小林',
      identity: 'member', groupId: team });
    assert.ok(reg.ok, JSON.stringify(reg));
    // What this installation holds cannot reach the team without the right: the window shows the team's
    // segments and terms as the server has them (the sample document's four lines, two terms).
    const data = dataWith({ segments: [seg('seg_one', '先輩'), seg('seg_two', 'ただいま', 'reviewed', '我回来了')],
      glossary: seedTerms });
    const app = await openTranslation(server, data, 'xiaolin', 'secret-1');
    const d = app.driver;
    try {
      await waitForScript(d, 'return document.querySelectorAll(".seg-row").length', 4, 20000);
      await waitForScript(d, counters, ['未译 4', '翻译中 0', '已译 0', '已校 0']);
      const enabled = await d.executeScript('return [...document.querySelectorAll(".translation-view :is(input, textarea, button)")]'
        + '.filter((e) => !e.disabled).map((e) => e.outerHTML)');
      assert.deepEqual(enabled, []);
      assert.equal(await d.executeScript('return document.querySelectorAll(".translation-view .gselect:not(.disabled)").length'), 0);
      assert.equal((await d.executeScript(glossaryRows)).length, 2);
      assert.ok(await d.executeScript('return !!document.querySelector(".ro-bar")'));
    } finally {
      await app.close();
    }
  });

  test('5,000 lines: every keystroke reaches the store', async () => {
    const segments = [];
    for (let i = 0; i < 5000; i++) segments.push(seg(`seg_${i}`, `第 ${i + 1} 句台词`, 'untranslated', '', team, i));
    const app = await openTranslation(server, dataWith({ segments, glossary: seedTerms }), 'admin', adminPassword);
    const d = app.driver;
    try {
      await waitForScript(d, counters, ['未译 5000', '翻译中 0', '已译 0', '已校 0'], 30000);
      const id = 'seg_2500';
      await d.executeScript('document.querySelectorAll(".seg-rows > *")[25].scrollIntoView()');
      await d.wait(until.elementLocated(By.css(`.seg-row[data-seg="${id}"]`)), 20000);
      const typed = 'the quick brown fox 跳过了 lazy dog 0123456789';
      await (await target(d, id)).sendKeys(typed);
      await waitForScript(d, rowState(id), [typed, '翻译中'], 20000);
      await waitForScript(d, counters, ['未译 4999', '翻译中 1', '已译 0', '已校 0']);
      // Shown afresh from the store, the line holds every key.
      await openNav(d, '更新日志');
      await openNav(d, '翻译协作');
      await d.wait(until.elementLocated(By.css('.translation-view')), 20000);
      await d.executeScript('document.querySelectorAll(".seg-rows > *")[25].scrollIntoView()');
      await d.wait(until.elementLocated(By.css(`.seg-row[data-seg="${id}"]`)), 20000);
      await waitForScript(d, rowState(id), [typed, '翻译中'], 20000);
    } finally {
      await app.close();
    }
  });
});
