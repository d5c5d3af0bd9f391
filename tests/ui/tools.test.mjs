// The tool views in the real window of the product program, against a real
// qelvo-server on loopback: the encode view with the tool path panel, the
// source extraction view and the mux view. The tool path store is the one
// qelvo-cli uses, on the same private data folder.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { sleep, waitForScript } from './harness.mjs';
import { adminPassword, byText, expectToast, newDataFolder, openNav, openSignedIn, pickInChooser, startServer } from './app.mjs';

const sh = (cmd, args, env = {}) => execFileSync(cmd, args, { encoding: 'utf8', env: { ...process.env, ...env } }).trim();
const cli = (data, ...args) => sh(process.env.QELVO_CLI, args, { XDG_DATA_HOME: data });
const clipboard = () => sh('xclip', ['-o', '-selection', 'clipboard']);

const q = JSON.stringify;
const fieldPath = (label) => `//div[contains(concat(" ",@class," ")," field ")][label[normalize-space(.)=${q(label)}]]`;
// Looked up until there: a field or button may appear one render after the change that brings it.
const input = (d, label) => d.wait(until.elementLocated(By.css(`input[aria-label=${q(label)}]`)), 10000);
const button = (d, text) => d.wait(until.elementLocated(byText('button', text)), 10000);
const textOf = (css) => `const e = document.querySelector(${q(css)}); return e ? e.textContent : null`;
const commandText = textOf('pre.cmd');
const labels = (css) => `return [...document.querySelectorAll(${q(css)})].map((e) => e.textContent)`;

// Replaces the field's text by keys, so that the view hears every change (clearing alone sends none).
// Returns once the field shows the whole text: typed CJK can still be on its way when sendKeys returns.
async function type(d, label, text) {
  const e = await input(d, label);
  await e.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  if (text) await e.sendKeys(text);
  await d.wait(async () => (await e.getAttribute('value')) === text, 10000, `the field ${label} never showed ${text}`);
}

// Chooses `option` in the select control of the field labelled `label` (or matched by `css`).
async function choose(d, where, option) {
  const trigger = where.startsWith('.')
    ? await d.findElement(By.css(`${where} .gselect-trigger`))
    : await d.findElement(By.xpath(`${fieldPath(where)}//button[contains(@class,"gselect-trigger")]`));
  await trigger.click();
  const item = await d.wait(until.elementLocated(By.xpath(
    `//div[contains(@class,"gselect-menu")]//button[contains(@class,"gselect-option")][span[1][normalize-space(.)=${q(option)}]]`)), 10000);
  await item.click();
}

// The options a select offers, read from its open menu (then closed again).
async function optionsOf(d, css) {
  await d.findElement(By.css(`${css} .gselect-trigger`)).click();
  await d.wait(until.elementLocated(By.css('.gselect-menu .gselect-option, .gselect-menu .gselect-empty')), 10000);
  const out = await d.executeScript('return [...document.querySelectorAll(".gselect-menu .gselect-option > span:first-child")].map((e) => e.textContent)');
  await d.findElement(By.css(`${css} .gselect-trigger`)).click();
  return out;
}

const disabled = (d, css) => d.executeScript(`return [...document.querySelectorAll(${q(css)})].map((e) => e.disabled)`);
// Asserts that the controls matching `css` are there and all have `expected` as their disabled flag.
async function allDisabled(d, css, expected = true) {
  const states = await disabled(d, css);
  assert.ok(states.length > 0 && states.every((x) => x === expected), `${css}: ${JSON.stringify(states)}`);
}

describe('tool views', () => {
  let server;
  beforeEach(async () => { server = await startServer(); });
  afterEach(() => server.stop());

  test('encode view: default preset, codec and CRF, two passes, container, presets kept within the team, copy', async () => {
    const token = (await server.api('POST', '/login', { username: 'admin', password: adminPassword })).data.token;
    const made = await server.api('POST', '/teams', { name: '乙组' }, token);
    assert.ok(made.ok);
    // The server starts a team with the default preset: taken away here, for a team without presets.
    const teamId = made.data.id ?? made.data.team?.id;
    const removed = await server.api('POST', `/teams/${teamId}/changes`,
      { client: 'tools-test', ops: [{ op: 1, kind: 'preset', id: 'preset_default', delete: true }], base: 0 }, token);
    assert.equal(removed.data?.results?.[0]?.status, 'applied', JSON.stringify(removed));
    const app = await openSignedIn(server, newDataFolder(), 'admin', adminPassword);
    const d = app.driver;
    try {
      await openNav(d, '编码压制');
      await d.wait(until.elementLocated(By.css('.encode-view')), 10000);
      // The built-in team opens on its seed preset.
      await waitForScript(d, textOf('.preset-select .gselect-value'), 'Web 通用 H.264');

      // A team without presets opens on the default; the selector shows its placeholder.
      await choose(d, '.side-team', '乙组');
      await openNav(d, '团队与权限');
      await openNav(d, '编码压制');
      await d.wait(until.elementLocated(By.css('.encode-view')), 10000);
      assert.equal(await (await input(d, '预设名称')).getAttribute('value'), 'Web 通用 H.264');
      assert.equal(await d.executeScript(textOf('.preset-select .gselect-value')), '请选择');
      assert.ok((await d.executeScript(labels('.field > label'))).includes('CRF（18–28）'));
      assert.equal(await d.executeScript(textOf('.io-panel .note')), '预设通过校验，可直接用于压制或写入批处理。');
      assert.equal(await d.executeScript(textOf('.io-panel .muted')), '填写上方输入 / 输出路径后，这里会实时生成 ffmpeg 命令。');
      await type(d, '输入文件', '   ');
      await type(d, '输出文件（.mp4）', 'D:\\out\\EP01.mp4');
      assert.equal(await d.executeScript(commandText), null, 'a path of blanks counts as empty');
      await type(d, '输入文件', 'D:\\raw\\title00.mkv');
      await waitForScript(d, commandText, 'ffmpeg -y -i "D:\\raw\\title00.mkv" -map 0:v:0 -map 0:a:0? -c:v libx264 -crf 23 '
        + '-preset medium -tune animation -pix_fmt yuv420p -c:a aac -b:a 160k -movflags +faststart "D:\\out\\EP01.mp4"');

      // Soft subtitles: the named file is a second input, carried into mp4 as mov_text.
      await type(d, '字幕文件（ASS/SRT）', 'D:\\work\\EP01.ass');
      await waitForScript(d, 'return document.querySelector("pre.cmd").textContent.includes(\'-i "D:\\\\work\\\\EP01.ass" -map 0:v:0 -map 0:a:0? -map 1:s -c:s mov_text \')', true);
      await type(d, '字幕文件（ASS/SRT）', '');
      // Audio the container cannot hold is flagged.
      await choose(d, '音频编码', 'flac');
      await waitForScript(d, labels('.warn-box li'), ['MP4 容器放不下 FLAC 音频（ffmpeg 需实验选项），建议改用 aac 或封进 mkv。']);
      await choose(d, '音频编码', 'aac');
      await waitForScript(d, textOf('.warn-box'), null);

      await choose(d, '色调 tune', '无');
      await waitForScript(d, 'return document.querySelector("pre.cmd").textContent.includes("-tune")', false);

      await choose(d, '视频编码', 'H.265 / HEVC');
      await waitForScript(d, `return [...document.querySelectorAll(".field > label")].some((l) => l.textContent === "CRF（20–34）")`, true);
      assert.equal(await d.executeScript(textOf('.warn-box')), null);
      await type(d, 'CRF', '40');
      await waitForScript(d, labels('.warn-box li'), ['H.265 / HEVC 的 CRF 推荐区间 20-34，当前 40 偏低（画质损失）。']);
      await type(d, 'CRF', '23');
      await waitForScript(d, textOf('.warn-box'), null);
      await choose(d, '视频编码', 'H.264 / AVC');

      // Two passes: the target bitrate at 2000 and both command lines at once.
      await d.findElement(By.xpath('//label[contains(.,"两遍编码（定体积）")]/input')).click();
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="目标码率 kbps"]\')?.value ?? null', '2000');
      assert.equal(await d.executeScript('return document.querySelector(\'input[aria-label="码率上限 kbps（可选）"]\')'), null);
      const lines = (await d.executeScript(commandText)).split('\n');
      assert.equal(lines.length, 3);
      assert.equal(lines[1], '');
      assert.ok(lines[0].includes('-b:v 2000k') && lines[0].endsWith('-pass 1 -passlogfile "D:\\out\\EP01.pass" -an -f mp4 /dev/null'), lines[0]);
      assert.ok(lines[2].endsWith('-pass 2 -passlogfile "D:\\out\\EP01.pass" "D:\\out\\EP01.mp4"'), lines[2]);
      await d.findElement(By.xpath('//label[contains(.,"两遍编码（定体积）")]/input')).click();
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="码率上限 kbps（可选）"]\') !== null', true);

      // mkv: no faststart box, the output label follows, the command drops the option.
      assert.ok((await d.findElements(By.xpath('//label[contains(.,"MP4 faststart（网页秒开）")]'))).length === 1);
      await choose(d, '容器', 'MKV');
      await d.wait(until.elementLocated(By.css('input[aria-label="输出文件（.mkv）"]')), 10000);
      assert.equal((await d.findElements(By.xpath('//label[contains(.,"MP4 faststart（网页秒开）")]'))).length, 0);
      assert.ok(!(await d.executeScript(commandText)).includes('-movflags'));
      assert.equal(await (await input(d, '输出文件（.mkv）')).getAttribute('placeholder'), '如 D:\\out\\EP01.mkv');

      // "复制命令" puts exactly the shown command on the clipboard.
      await expectToast(d, () => button(d, '复制命令').click(), ['命令已复制', '粘贴到终端或 .bat 里就能直接跑'], 20000);
      assert.equal(clipboard(), await d.executeScript(commandText));

      // Saving the default working copy in this team, then a new preset saved twice: two presets.
      await button(d, '保存预设').click();
      await waitForScript(d, textOf('.preset-select .gselect-value'), 'Web 通用 H.264');
      await button(d, '新建预设').click();
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="预设名称"]\').value', '新预设');
      assert.equal(await d.executeScript(textOf('.preset-select .gselect-value')), '请选择');
      await button(d, '保存预设').click();
      await button(d, '保存预设').click();
      await waitForScript(d, textOf('.preset-select .gselect-value'), '新预设');
      assert.deepEqual(await optionsOf(d, '.preset-select'), ['Web 通用 H.264', '新预设']);

      // An unsaved edit is dropped by choosing another preset.
      await type(d, '预设名称', '改过的名字');
      await choose(d, '.preset-select', 'Web 通用 H.264');
      await choose(d, '.preset-select', '新预设');
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="预设名称"]\').value', '新预设');
      await button(d, '删除').click();
      await waitForScript(d, textOf('.preset-select .gselect-value'), '请选择');
      assert.deepEqual(await optionsOf(d, '.preset-select'), ['Web 通用 H.264']);

      // The built-in team's seed preset was left alone by this team's saves.
      await choose(d, '.side-team', 'Tarnel字幕组');
      await openNav(d, '团队与权限');
      await openNav(d, '编码压制');
      await waitForScript(d, textOf('.preset-select .gselect-value'), 'Web 通用 H.264');
      assert.deepEqual(await optionsOf(d, '.preset-select'), ['Web 通用 H.264']);
    } finally {
      await app.close();
    }
  });

  test('tool paths: picked in the panel, typed, and set with qelvo-cli, shared with the commands', async () => {
    const data = newDataFolder();
    const bin = path.join(mkdtempSync(path.join(tmpdir(), 'qelvo-tools-')), 'my bin');
    mkdirSync(bin);
    const ffmpeg = path.join(bin, 'ffmpeg');
    writeFileSync(ffmpeg, '');
    const app = await openSignedIn(server, data, 'admin', adminPassword);
    const d = app.driver;
    try {
      await openNav(d, '编码压制');
      await d.wait(until.elementLocated(By.css('.tool-paths')), 10000);
      assert.deepEqual(await d.executeScript(labels('.tool-row .tool-meta b')), ['FFmpeg', 'MKVToolNix', 'MakeMKV', 'eac3to', 'DGIndexNV']);
      assert.equal(await (await input(d, 'DGIndexNV')).getAttribute('placeholder'), '默认按命令名调用：DGIndexNV');
      await type(d, '输入文件', '/srv/raw/a.mkv');
      await type(d, '输出文件（.mp4）', '/srv/out/a.mp4');
      await waitForScript(d, `return document.querySelector("pre.cmd")?.textContent.startsWith("ffmpeg -y ")`, true);

      await expectToast(d, async () => {
        await d.findElement(By.css('.tool-row[data-tool="ffmpeg"] .path-pick')).click();
        await pickInChooser('选择 FFmpeg 可执行文件', ffmpeg);
      }, ['FFmpeg 已指定', '之后的命令会用这个路径'], 20000);
      assert.equal(await (await input(d, 'FFmpeg')).getAttribute('value'), ffmpeg);
      await waitForScript(d, `return document.querySelector("pre.cmd").textContent.startsWith(${q(`"${ffmpeg}" -y -i`)})`, true);
      assert.equal(JSON.parse(cli(data, 'tools', 'list')).ffmpeg.path, ffmpeg);

      // A path field's button picks through the same chooser, titled with the field's label.
      // WebKitWebDriver does not scroll the main area far enough by itself here.
      const pick = await d.findElement(By.xpath(`${fieldPath('输入文件')}//button[contains(@class,"path-pick")]`));
      await d.executeScript('arguments[0].scrollIntoView({ block: "center" })', pick);
      await pick.click();
      await pickInChooser('输入文件', ffmpeg);
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="输入文件"]\').value', ffmpeg);
      assert.ok((await d.executeScript(commandText)).includes(`-i "${ffmpeg}"`));

      // Blanks typed in the panel remove the stored path.
      const storedEac3to = async (expected) => {
        for (let i = 0; i < 50 && JSON.parse(cli(data, 'tools', 'list')).eac3to.path !== expected; i++) await sleep(100);
        assert.equal(JSON.parse(cli(data, 'tools', 'list')).eac3to.path, expected);
      };
      await type(d, 'eac3to', ' E:\\bin\\eac3to.exe ');
      await storedEac3to('E:\\bin\\eac3to.exe');
      await type(d, 'eac3to', '   ');
      await storedEac3to('');

      // A path set on the command line reaches the next command the window builds.
      cli(data, 'tools', 'set', 'mkvmerge', '/opt/mkv tools/mkvmerge');
      await openNav(d, '封装发布');
      await type(d, '输出文件', '/srv/release/EP01.mkv');
      await waitForScript(d, commandText, '"/opt/mkv tools/mkvmerge" -o "/srv/release/EP01.mkv" --title "深夜动画 S1 EP01"');
    } finally {
      await app.close();
    }
  });

  test('source view: form, list, preview target, edit and cancel, copy', async () => {
    const app = await openSignedIn(server, newDataFolder(), 'admin', adminPassword);
    const d = app.driver;
    const rows = labels('.source-list tbody tr td:nth-child(2)');
    // A part of the job row titled `title`, found in one look-up that is repeated until it is there.
    const inJob = (title, part) => d.wait(until.elementLocated(By.xpath(
      `//div[contains(@class,"source-list")]//tr[td[2][normalize-space(.)=${q(title)}]]${part}`)), 10000);
    const jobButton = (title, text) => inJob(title, `//button[normalize-space(.)=${q(text)}]`);
    const jobCell = (title, n) => inJob(title, `/td[${n}]`);
    try {
      await openNav(d, '片源 / 光盘');
      await d.wait(until.elementLocated(By.css('.source-view')), 10000);
      // The seed job is the only one, so the preview's target.
      await waitForScript(d, commandText, 'makemkvcon mkv disc:0 0 "E:/raw/vol1"');
      assert.deepEqual(await disabled(d, '.source-form .btn.primary'), [true]);

      await type(d, '任务名', 'EP 源');
      await choose(d, '工具', 'eac3to（分离/转码）');
      await d.wait(until.elementLocated(By.css('input[aria-label="音轨参数"]')), 10000);
      await type(d, '源路径（盘符 / ISO / 文件夹）', 'D:\\BDMV');
      await type(d, '输出目录', 'D:\\raw');
      await type(d, '标题序号', '1');
      await type(d, '音轨参数', '2:eng');
      await type(d, '字幕参数', '3:chi');
      await button(d, '添加任务').click();
      await waitForScript(d, rows, ['BD Vol.1 提取', 'EP 源']);
      assert.equal(await (await input(d, '任务名')).getAttribute('value'), '');
      // Nothing was chosen: the job just added is the target.
      await waitForScript(d, commandText, 'eac3to "D:/BDMV" 1 "D:/raw/video.mkv" 2:eng 3:chi');

      // A chosen row stays the target when another job is added.
      await (await jobCell('BD Vol.1 提取', 2)).click();
      await waitForScript(d, commandText, 'makemkvcon mkv disc:0 0 "E:/raw/vol1"');
      assert.equal(await d.executeScript(textOf('.source-list tr.sel td:nth-child(2)')), 'BD Vol.1 提取');
      await choose(d, '工具', 'DGIndexNV（建索引）');
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="标题序号"]\')', null);
      await type(d, '任务名', '空源');
      await type(d, '源路径（盘符 / ISO / 文件夹）', '');
      await button(d, '添加任务').click();
      await waitForScript(d, rows, ['BD Vol.1 提取', 'EP 源', '空源']);
      assert.equal(await d.executeScript(commandText), 'makemkvcon mkv disc:0 0 "E:/raw/vol1"');
      await (await jobCell('空源', 3)).click();
      await waitForScript(d, textOf('.source-preview .muted'), '「空源」还没填「源路径」，补上盘符 / ISO / 文件夹后这里显示命令。');

      // The check box does not choose its row.
      await (await inJob('EP 源', '//input[@type="checkbox"]')).click();
      await waitForScript(d, 'return [...document.querySelectorAll(".source-list tbody input[type=checkbox]")].map((b) => b.checked)',
        [false, true, false]);
      assert.equal(await d.executeScript(textOf('.source-list tr.sel td:nth-child(2)')), '空源');

      // Edit and save, then edit and cancel.
      await (await jobButton('EP 源', '编辑')).click();
      await waitForScript(d, textOf('.source-form h3'), '编辑提取任务');
      assert.equal(await (await input(d, '字幕参数')).getAttribute('value'), '3:chi');
      await waitForScript(d, commandText, 'eac3to "D:/BDMV" 1 "D:/raw/video.mkv" 2:eng 3:chi');
      await type(d, '任务名', 'EP 源 改');
      await type(d, '标题序号', '2');
      await button(d, '保存修改').click();
      await waitForScript(d, rows, ['BD Vol.1 提取', 'EP 源 改', '空源']);
      await waitForScript(d, commandText, 'eac3to "D:/BDMV" 2 "D:/raw/video.mkv" 2:eng 3:chi');
      assert.equal(await d.executeScript(textOf('.source-form h3')), '新建提取任务');
      await (await jobButton('EP 源 改', '编辑')).click();
      await button(d, '取消编辑').click();
      await waitForScript(d, textOf('.source-form h3'), '新建提取任务');
      const form = await d.executeScript(`return ["任务名", "源路径（盘符 / ISO / 文件夹）", "输出目录", "标题序号", "音轨参数"]
        .map((l) => document.querySelector('input[aria-label="' + l + '"]').value)`);
      assert.deepEqual(form, ['', '', '', '0', '']);
      assert.equal(await d.executeScript(textOf('.source-form .row .field:nth-child(3) .gselect-value')), 'eac3to（分离/转码）');

      // "复制" copies the row's command; deleting the chosen row moves the preview to the last one.
      await expectToast(d, async () => (await jobButton('BD Vol.1 提取', '复制')).click(),
        ['命令已复制', '这条任务的命令行已经在剪贴板里'], 20000);
      assert.equal(clipboard(), 'makemkvcon mkv disc:0 0 "E:/raw/vol1"');
      await (await jobCell('EP 源 改', 2)).click();
      await (await jobButton('EP 源 改', '×')).click();
      await waitForScript(d, rows, ['BD Vol.1 提取', '空源']);
      await waitForScript(d, textOf('.source-preview .muted'), '「空源」还没填「源路径」，补上盘符 / ISO / 文件夹后这里显示命令。');
    } finally {
      await app.close();
    }
  });

  test('mux view: track entry, live command, saving twice stores two jobs, copy', async () => {
    const app = await openSignedIn(server, newDataFolder(), 'admin', adminPassword);
    const d = app.driver;
    const savedRows = labels('.mux-saved tbody tr td:first-child');
    try {
      await openNav(d, '封装发布');
      await d.wait(until.elementLocated(By.css('.mux-view')), 10000);
      assert.equal(await d.executeScript(textOf('.mux-command .muted')), '填写左侧「输出文件」路径后，这里会实时生成 mkvmerge 命令。');
      assert.equal(await d.executeScript(textOf('.mux-saved .muted')), '暂无保存的作业。');
      // Saving without tracks does nothing.
      await button(d, '保存作业').click();
      await type(d, '输出文件', 'D:\\release\\EP01.mkv');
      await waitForScript(d, commandText, 'mkvmerge -o "D:/release/EP01.mkv" --title "深夜动画 S1 EP01"');
      assert.deepEqual(await d.executeScript(savedRows), []);

      await button(d, '加轨道').click();
      await type(d, '文件路径', 'D:\\enc\\EP01.mkv');
      await button(d, '加轨道').click();
      await choose(d, '.track-kind', 'subtitle');
      await type(d, '文件路径', 'D:\\sub\\EP01.ass');
      await type(d, '语言', 'chi');
      await type(d, '轨道名', '简体中文');
      await button(d, '加轨道').click();
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="文件路径"]\').value', '');
      await choose(d, '.track-kind', 'font');
      await waitForScript(d, 'return document.querySelector(\'input[aria-label="语言"]\')', null);
      await type(d, '文件路径', 'C:\\fonts\\A.ttf');
      await button(d, '加轨道').click();
      await type(d, '章节文件（可选）', 'E:/work/chapters.xml');
      await waitForScript(d, commandText, 'mkvmerge -o "D:/release/EP01.mkv" --title "深夜动画 S1 EP01" --language 0:jpn "D:/enc/EP01.mkv" '
        + '--language 0:chi --track-name 0:简体中文 "D:/sub/EP01.ass" --attach-file "C:/fonts/A.ttf" --chapters "E:/work/chapters.xml"');
      assert.deepEqual(await d.executeScript(labels('.track-table td:nth-child(3)')), ['jpn', 'chi · 简体中文', 'chi · 简体中文']);

      await expectToast(d, () => button(d, '复制命令').click(), ['命令已复制', '粘贴到终端或 .bat 里就能直接跑'], 20000);
      assert.equal(clipboard(), await d.executeScript(commandText));

      await button(d, '保存作业').click();
      await button(d, '保存作业').click();
      await waitForScript(d, savedRows, ['EP01 封装', 'EP01 封装']);
      assert.deepEqual(await d.executeScript(labels('.mux-saved tbody td:nth-child(3)')), ['3', '3']);

      // Removing a track changes the job being defined only; deleting a saved job removes it.
      await d.findElement(By.css('.track-table tr:nth-child(2) .danger')).click();
      await waitForScript(d, commandText, 'mkvmerge -o "D:/release/EP01.mkv" --title "深夜动画 S1 EP01" --language 0:jpn "D:/enc/EP01.mkv" '
        + '--attach-file "C:/fonts/A.ttf" --chapters "E:/work/chapters.xml"');
      await d.findElement(By.css('.mux-saved tbody tr:first-child .danger')).click();
      await waitForScript(d, savedRows, ['EP01 封装']);
      await type(d, '输出文件', '  ');
      await waitForScript(d, commandText, null);
    } finally {
      await app.close();
    }
  });

  test('a member without rights: controls disabled, choosing, previews and copies still work', async () => {
    const reg = await server.api('POST', '/register', { username: 'reader', password: 'secret-1', displayName: 'reader',
      identity: 'member', groupId: 't_qelvo' });
    assert.ok(reg.ok, JSON.stringify(reg));
    const app = await openSignedIn(server, newDataFolder(), 'reader', 'secret-1');
    const d = app.driver;
    try {
      await openNav(d, '编码压制');
      await d.wait(until.elementLocated(By.css('.encode-view')), 10000);
      assert.deepEqual(await disabled(d, '.preset-bar .btn'), [true, true, true]);
      assert.deepEqual(await disabled(d, '.preset-bar .gselect-trigger'), [false]);
      await allDisabled(d, '.preset-panel input, .preset-panel .gselect-trigger');
      await allDisabled(d, '.io-panel input, .io-panel .path-pick');
      await allDisabled(d, '.tool-paths input, .tool-paths .path-pick', false);
      assert.equal(await d.executeScript(commandText), null);
      await choose(d, '.preset-select', 'Web 通用 H.264');

      await openNav(d, '片源 / 光盘');
      await d.wait(until.elementLocated(By.css('.source-view')), 10000);
      await allDisabled(d, '.source-form input, .source-form .gselect-trigger, .source-form .btn');
      assert.deepEqual(await disabled(d, '.source-list tbody input, .source-list tbody .btn'), [true, true, false, true]);
      await d.findElement(By.css('.source-list tbody td:nth-child(2)')).click();
      await waitForScript(d, textOf('.source-list tr.sel td:nth-child(2)'), 'BD Vol.1 提取');
      await expectToast(d, () => button(d, '复制').click(), ['命令已复制', '这条任务的命令行已经在剪贴板里'], 20000);
      assert.equal(clipboard(), 'makemkvcon mkv disc:0 0 "E:/raw/vol1"');

      await openNav(d, '封装发布');
      await d.wait(until.elementLocated(By.css('.mux-view')), 10000);
      await allDisabled(d, '.mux-job input, .mux-job .gselect-trigger, .mux-job .btn');
      assert.equal(await d.executeScript(commandText), null);
    } finally {
      await app.close();
    }
  });
});
