// The team's shared work in two members' windows, each with its own data
// folder, keyring and account, against one real qelvo-server on loopback:
// changes reach the other window, the server's refusals and overwrites are
// shown, nothing typed is lost to a stopped server or a killed program, and a
// fresh installation joining the team adds no sample project of its own.
// Window A reaches the server through a relay that can cut it off alone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { waitForScript, waitForScriptMatch } from './harness.mjs';
import { byText, choose, importPasted, logOut, openEditor, openNav, paste, signIn, srt, startServer } from './app.mjs';
import { addMember, adminToken, newInstallation, openWindow, killWindow, reconnectWait, serverRecords, setRights,
  startRelay, syncWait, waitForSyncLine, waitForToast } from './two_windows.mjs';

const imported = ['第一句', '第二句', '第三句'];
const offline = /^离线 · [1-9]\d* 项待上传$/;

// --- the editor ---

// The text of every line; the table draws its rows only near the screen.
const lineTexts = 'document.querySelector(".line-table")?.scrollIntoView({ block: "center" }); '
  + 'return [...document.querySelectorAll(".line-row textarea")].map((t) => t.value)';
const waitForLines = (d, texts, timeout = syncWait) => waitForScript(d, lineTexts, texts, timeout);

// The text field of line `n`, scrolled to the middle of the screen.
async function lineField(d, n) {
  const row = await d.findElement(By.xpath(`//div[contains(@class,"line-row")][span[@class="c-num"]="${n}"]`));
  await d.executeScript('arguments[0].scrollIntoView({ block: "center" })', row);
  return row.findElement(By.css('textarea'));
}

// Types `text` at the end of line `n`, key by key.
async function typeAtEnd(d, n, text) {
  const field = await lineField(d, n);
  await field.sendKeys(Key.END, text);
}

// The document as the program holds it (the export box is made from the store, not the page).
const exportBox = 'document.querySelector(".export-box-wrap").scrollIntoView({ block: "center" }); '
  + 'return document.querySelector(".export-box")?.value ?? ""';

// --- the pipeline ---

const episodeRows = 'return [...document.querySelectorAll(".pipeline-view .episode-row")]'
  + '.map((r) => [...r.cells].slice(0, 3).map((c) => c.textContent).join("|"))';
const stageStatus = (key) => 'return [...document.querySelectorAll(".stage-card")]'
  + `.find((c) => c.dataset.stage === "${key}")?.querySelector(".stage-status .gselect-value").textContent ?? null`;
const episodeRow = (d, code) => d.findElement(By.xpath(`//tr[contains(@class,"episode-row")]/td[1][normalize-space(.)="${code}"]`));
const stageCard = (d, label) => d.findElement(By.xpath('//div[contains(@class,"stage-card")]'
  + `[.//div[contains(@class,"stage-label")][normalize-space(.)="${label}"]]`));
const projectTrigger = (d) => d.findElement(By.css('.pipeline-view .project-select .gselect-trigger'));
const projectOption = (label) => By.xpath('//div[contains(@class,"gselect-menu")]'
  + `//button[contains(@class,"gselect-option")][span[1][normalize-space(.)=${JSON.stringify(label)}]]`);

// Chooses the project `label` once it has arrived (the open menu is opened anew until it lists it).
async function chooseProject(d, label) {
  await d.wait(async () => {
    if ((await d.findElements(projectOption(label))).length) return true;
    await (await projectTrigger(d)).click();
    return false;
  }, syncWait, `the project ${label} never reached the chooser`, 500);
  await d.findElement(projectOption(label)).click();
}

// The labels the project chooser offers.
async function projectOptions(d) {
  await (await projectTrigger(d)).click();
  const labels = await d.executeScript('return [...document.querySelectorAll(".gselect-menu .gselect-option")]'
    + '.map((o) => o.querySelector("span").textContent)');
  await (await projectTrigger(d)).click();
  return labels;
}

// --- the translation view ---

const segmentSources = 'return [...document.querySelectorAll(".seg-row .seg-src")].map((s) => s.textContent)';
const segmentTarget = (source) => `const row = [...document.querySelectorAll(".seg-row")]
  .find((r) => r.querySelector(".seg-src").textContent === ${JSON.stringify(source)});
  return row ? row.querySelector('textarea[aria-label="译文"]').value : null;`;
const targetField = (d, source) => d.findElement(By.xpath('//div[contains(@class,"seg-row")]'
  + `[div[contains(@class,"seg-src")][normalize-space(.)=${JSON.stringify(source)}]]//textarea[@aria-label="译文"]`));

describe('two members\' windows on one server', () => {
  let server, relay, admin, lin, mei, home, away, A, B, windowA, windowB;
  const keyrings = [];

  before(async () => {
    server = await startServer();
    admin = await adminToken(server);
    // Both members of the built-in team, which the server fills with the sample records.
    lin = await addMember(server, admin, 'sync_lin', '小林', ['project', 'subtitle', 'translate', 'qc']);
    mei = await addMember(server, admin, 'sync_mei', '小梅', ['project', 'translate', 'qc']);
    relay = await startRelay(server.port);
    home = await newInstallation(relay);
    keyrings.push(home.keyring);
    away = await newInstallation(server);
    keyrings.push(away.keyring);
    windowA = await openWindow(home, lin);
    windowB = await openWindow(away, mei);
    A = windowA.driver;
    B = windowB.driver;
  });

  after(async () => {
    for (const w of [windowA, windowB]) await w?.close().catch(() => {});
    relay?.stop();
    for (const k of keyrings) k.stop();
    await server?.stop();
  });

  test('a stage status set in A shows in B', async () => {
    await openNav(A, '项目 / 流水线');
    await openNav(B, '项目 / 流水线');
    await A.findElement(By.css('input[placeholder="新项目名称"]')).sendKeys('同步测试');
    await A.findElement(byText('button', '新建项目')).click();
    await waitForScript(A, episodeRows, ['EP01|第 1 话|1/11']);
    await chooseProject(B, '同步测试（1080p BD）');
    await waitForScript(B, episodeRows, ['EP01|第 1 话|1/11'], syncWait);
    for (const d of [A, B]) await (await episodeRow(d, 'EP01')).click();
    await waitForScript(B, stageStatus('tl'), '未开始');

    await choose(A, await (await stageCard(A, '翻译')).findElement(By.css('.stage-status')), '已完成');
    await waitForScript(B, stageStatus('tl'), '已完成', syncWait);
    await waitForScript(B, episodeRows, ['EP01|第 1 话|2/11']);
  });

  test('a line edited in A shows in B\'s editor; B\'s translation source stays as imported', async () => {
    await openEditor(A);
    await importPasted(A, srt(['00:00:01,000', '00:00:02,000', imported[0]], ['00:00:03,000', '00:00:04,000', imported[1]],
      ['00:00:05,000', '00:00:06,000', imported[2]]));
    await waitForLines(A, imported);
    await openEditor(B);
    await waitForLines(B, imported);

    await typeAtEnd(A, 1, '（改）');
    await waitForLines(B, ['第一句（改）', imported[1], imported[2]]);
    await openNav(B, '翻译协作');
    await waitForScript(B, segmentSources, imported, syncWait);
  });

  test('without the subtitle right B\'s editor is disabled; a write after the right is revoked comes back reverted', async () => {
    await openEditor(B);
    // Whether the lines' text fields take input: "yes", "no" or "some".
    const editable = 'const t = [...document.querySelectorAll(".line-row textarea")]; '
      + 'return t.length === 0 ? null : t.every((e) => !e.disabled) ? "yes" : t.every((e) => e.disabled) ? "no" : "some"';
    await waitForScript(B, editable, 'no');
    for (const label of ['＋ 新建行', '解析导入', '载入示例'])
      assert.equal(await B.findElement(byText('button', label)).isEnabled(), false, label);

    // The right given: B's window learns it on signing in again.
    await setRights(server, admin, mei.id, { subtitle: true });
    await logOut(B);
    await signIn(B, mei.username, mei.password);
    await B.wait(async () => (await B.findElements(By.css('.app-layout'))).length > 0, syncWait);
    await openEditor(B);
    await waitForScript(B, editable, 'yes', syncWait);

    // Taken away on the server alone: B's window still lets B type.
    await setRights(server, admin, mei.id, { subtitle: false });
    await paste(B, await lineField(B, 2), '小梅改的第二句');
    await waitForToast(B, '没有「字幕编辑」的编辑权限，改动已撤回');
    await waitForLines(B, ['第一句（改）', imported[1], imported[2]]);
    await waitForLines(A, ['第一句（改）', imported[1], imported[2]]);
    const texts = (await serverRecords(server, admin, 'line')).map((l) => l.text);
    assert.ok(texts.includes(imported[1]) && !texts.includes('小梅改的第二句'), JSON.stringify(texts));
  });

  test('the later of two writes of one field offers "恢复", which brings the earlier value back in both windows', async () => {
    // The term base has no field to edit in place; a segment's translation is
    // the translation module's field both members edit.
    for (const d of [A, B]) {
      await openNav(d, '翻译协作');
      await waitForScript(d, segmentTarget(imported[2]), '', syncWait);
    }
    // A writes offline, B meanwhile online: A's write, sent on reconnecting, is the later one.
    relay.cut();
    try {
      await paste(A, await targetField(A, imported[2]), '小林的译文');
      await waitForSyncLine(A, offline);
      await paste(B, await targetField(B, imported[2]), '小梅的译文');
      await B.wait(async () => (await serverRecords(server, admin, 'segment'))
        .some((s) => s.source === imported[2] && s.target === '小梅的译文'), syncWait, 'B\'s write never reached the server');
    } finally {
      relay.mend();
    }
    const toast = await waitForToast(A, '你覆盖了 小梅 刚才的修改', reconnectWait);
    await waitForScript(B, segmentTarget(imported[2]), '小林的译文', syncWait);
    await toast.findElement(By.xpath('.//button[normalize-space(.)="恢复"]')).click();
    for (const d of [A, B]) await waitForScript(d, segmentTarget(imported[2]), '小梅的译文', syncWait);
  });

  test('with the server stopped A\'s edits wait and go on; once it is back they reach B', async () => {
    await openEditor(A);
    await openEditor(B);
    const before = ['第一句（改）', imported[1], imported[2]];
    await waitForLines(B, before);
    await server.stop();
    try {
      await paste(A, await lineField(A, 1), '断网时改的第一句');
      await waitForSyncLine(A, offline);
      await paste(A, await lineField(A, 2), '断网时改的第二句');
      await waitForLines(A, ['断网时改的第一句', '断网时改的第二句', imported[2]], 5000);
      await waitForSyncLine(A, /^离线 · ([2-9]|\d\d+) 项待上传$/);
      assert.deepEqual(await B.executeScript(lineTexts), before);
    } finally {
      server = await startServer({ port: server.port, dir: server.dir });
    }
    await waitForSyncLine(A, /^已同步$/, reconnectWait);
    await waitForLines(B, ['断网时改的第一句', '断网时改的第二句', imported[2]], reconnectWait);
  });

  test('an edit typed just before A is killed reaches B once A is opened again', async () => {
    await openEditor(A);
    // Offline, so the edit can only reach the server from what A saved.
    relay.cut();
    try {
      await typeAtEnd(A, 3, '（崩溃前）');
      await waitForScriptMatch(A, exportBox, /第三句（崩溃前）/, 5000);
      await killWindow(windowA);
    } finally {
      relay.mend();
    }
    windowA = await openWindow(home, lin);
    A = windowA.driver;
    const after = ['断网时改的第一句', '断网时改的第二句', '第三句（崩溃前）'];
    await openEditor(A);
    await waitForLines(A, after);
    await waitForLines(B, after, reconnectWait);
  });

  test('a fresh installation joining the team shows its project and adds no sample project', async () => {
    const chuan = await addMember(server, admin, 'sync_chuan', '小川', ['project']);
    const fresh = await newInstallation(server);
    keyrings.push(fresh.keyring);
    const window = await openWindow(fresh, chuan);
    try {
      const d = window.driver;
      await openNav(d, '项目 / 流水线');
      await chooseProject(d, '同步测试（1080p BD）');
      await waitForSyncLine(d, /^已同步$/);
      assert.deepEqual((await projectOptions(d)).sort(), ['同步测试（1080p BD）', '示例：深夜动画 S1（1080p BD）'].sort());
      assert.deepEqual((await serverRecords(server, admin, 'project')).map((p) => p.name).sort(),
        ['同步测试', '示例：深夜动画 S1'].sort());
    } finally {
      await window.close();
    }
  });

  test('an edit the server has not confirmed after a moment shows as "正在同步 1 项", then "已同步"', async () => {
    await openEditor(A);
    await openEditor(B);
    await waitForSyncLine(A, /^已同步$/);
    relay.hold();
    try {
      await typeAtEnd(A, 2, '！');
      await waitForSyncLine(A, /^正在同步 1 项$/, 10000);
    } finally {
      relay.release();
    }
    await waitForSyncLine(A, /^已同步$/);
    await waitForLines(B, ['断网时改的第一句', '断网时改的第二句！', '第三句（崩溃前）']);
  });

  test('a document imported just before A is killed reaches B once A is opened again, and stays A\'s', async () => {
    // The import's ops are made a moment after its frame, and A saves the
    // import only with them: the server can only have them from what A saved.
    const lines = ['崩溃前导入的第一句', '崩溃前导入的第二句'];
    await openEditor(A);
    relay.cut();
    try {
      await importPasted(A, srt(['00:00:01,000', '00:00:02,000', lines[0]], ['00:00:03,000', '00:00:04,000', lines[1]]));
      await waitForLines(A, lines, 5000);
      await waitForSyncLine(A, offline, 5000);
      await killWindow(windowA);
    } finally {
      relay.mend();
    }
    windowA = await openWindow(home, lin);
    A = windowA.driver;
    await waitForLines(B, lines, reconnectWait);
    await openEditor(A);
    await waitForLines(A, lines);
  });
});
