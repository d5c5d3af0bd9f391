// The subtitle editor in the real window of the product program, signed in
// against a real qelvo-server on loopback, with a real data folder: import
// (paste, sample, the system file chooser), the line table's fields and
// rules, ASS styles, export into the download folder, the clipboard, read-only
// guests, a long document's typing surviving a restart, and a file given on
// the command line.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { sh, waitForScript, waitForScriptMatch } from './harness.mjs';
import { adminPassword, byText, expectToast, importPasted, logOut, newDataFolder, openApp, openAsGuest, openEditor, openNav, openSignedIn,
  paste, pickInChooser, screen, signIn, srt, startServer } from './app.mjs';

// Downloads go to a private folder named in a private XDG configuration.
const home = mkdtempSync(path.join(tmpdir(), 'qelvo-editor-'));
const downloads = path.join(home, 'downloads');
mkdirSync(path.join(home, 'config'), { recursive: true });
writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
process.env.XDG_CONFIG_HOME = path.join(home, 'config');

const title = 'return document.querySelector(".editor-view h1")?.textContent ?? null';
const count = 'return document.querySelector(".editor-view .line-count")?.textContent ?? null';
// Every drawn row: number, start, end, duration, text, tag, selected, flagged.
const rows = `return [...document.querySelectorAll(".line-row")].map((r) => {
  const [start, end] = [...r.querySelectorAll("input.tc")].map((i) => i.value);
  return { n: r.querySelector(".c-num").textContent, start, end, dur: r.querySelector(".c-dur").textContent,
    text: r.querySelector("textarea").value, tag: r.querySelector(".warn-tag")?.textContent ?? "",
    sel: r.classList.contains("sel"), flagged: r.classList.contains("flagged"),
    bad: getComputedStyle(r.querySelector(".c-num")).color === "rgb(228, 72, 77)" };
})`;
// The export box reaches the page only near the screen: it is scrolled to first.
const exportBox = 'document.querySelector(".export-box-wrap").scrollIntoView({ block: "center" }); '
  + 'return document.querySelector(".export-box")?.value ?? null';
async function exportText(driver) {
  let value = null;
  await driver.wait(async () => (value = await driver.executeScript(exportBox)) !== null, 10000);
  return value;
}

// Waits until the export box's text matches `pattern`.
const waitForExport = (driver, pattern) => waitForScriptMatch(driver, exportBox, pattern, 10000,
  (last) => `export box never matched ${pattern}: ${last}`);

// Clicks the button labelled `label` in the middle of the screen, clear of the toasts at the top.
async function press(driver, label) {
  const button = await driver.findElement(byText('button', label));
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', button);
  await button.click();
}

// An ASS script with the usual field lists.
const ass = (styles, dialogues) => '[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n'
  + 'Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, '
  + 'Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n'
  + styles.map(([name, colour, bold, alignment]) => `Style: ${name},Arial,40,${colour},&H000000FF,&H00000000,&H00000000,${bold},0,0,0,100,100,0,0,1,2,0,${alignment},20,20,20,1\n`).join('')
  + '\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n'
  + dialogues.map(([style, text]) => `Dialogue: 0,0:00:01.00,0:00:02.00,${style},,0,0,0,,${text}\n`).join('');
// Row n, scrolled to the middle of the screen first: the table's blocks are
// drawn only near the screen, so the next frame is awaited too.
async function row(driver, n) {
  const found = await driver.findElement(By.xpath(`//div[contains(@class,"line-row")][span[@class="c-num"]="${n}"]`));
  await driver.executeAsyncScript('arguments[0].scrollIntoView({ block: "center" }); '
    + 'requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))', found);
  return found;
}
// Selects the field's text and types over it (a chord's keys are let go only at the end of a call).
async function retype(field, ...keys) {
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await field.sendKeys(...keys);
}
const startField = async (driver, n) => (await row(driver, n)).findElement(By.css('input[aria-label="起始"]'));

describe('subtitle editor with the edit right', () => {
  let server, app, d;
  before(async () => {
    server = await startServer();
    app = await openSignedIn(server, newDataFolder());
    d = app.driver;
    await openEditor(d);
  });
  after(async () => {
    await app.close();
    server.stop();
  });

  test('sample and paste import of SRT and of ASS after leading blanks', async () => {
    await d.findElement(byText('button', '载入示例')).click();
    await waitForScript(d, title, '字幕编辑 · SRT');
    await waitForScript(d, count, '4 条');

    const box = await d.findElement(By.css('.paste-box'));
    await box.clear();
    // Typed key by key; WebDriver's "\n" is no key here, so line ends go as Return.
    await box.sendKeys(...'1\n00:00:01,000 --> 00:00:02,500\n你好\n\n2\n00:00:03,000 --> 00:00:04,000\n再见\n'
      .split('\n').flatMap((line) => [line, Key.RETURN]));
    await d.findElement(byText('button', '解析导入')).click();
    await waitForScript(d, count, '2 条');
    assert.deepEqual((await d.executeScript(rows)).map((r) => [r.start, r.end, r.dur, r.text]),
      [['00:00:01,000', '00:00:02,500', '1.50s', '你好'], ['00:00:03,000', '00:00:04,000', '1.00s', '再见']]);
    assert.equal(await d.executeScript('return document.querySelector(".paste-box").value.startsWith("1\\n")'), true);
    assert.equal(await d.executeScript('return !!document.querySelector(".styles-panel")'), false);

    await importPasted(d, '  \n' + ass([['Main', '&H00FFFFFF', 0, 2], ['Sign', '&H0000FFFF', -1, 8]], [['Sign', '标牌']]));
    await waitForScript(d, title, '字幕编辑 · ASS');
    await waitForScript(d, count, '1 条');
    assert.equal(await d.executeScript('return document.querySelectorAll(".style-row").length'), 2);
    // The table's rows are drawn only near the screen.
    await d.executeScript('document.querySelector(".line-table").scrollIntoView({ block: "center" })');
    await waitForScript(d, 'return document.querySelector(".line-row .gselect-value")?.textContent ?? null', 'Sign');
    assert.equal(await d.executeScript('return [...document.querySelectorAll(".line-head span")].map((s) => s.textContent).join("|")'),
      '#|起始|结束|时长|样式|文本|');
  });

  test('the system file chooser imports a GB18030 file', async () => {
    // The chooser is GTK's own dialog in the program; xdotool types the path into it.
    const file = path.join(home, 'gbk-episode.srt');
    writeFileSync(file, execFileSync('iconv', ['-f', 'UTF-8', '-t', 'GB18030'],
      { input: srt(['00:00:01,000', '00:00:03,000', '今晚的月色真美']) }));
    await d.findElement(byText('button', '选择字幕文件')).click();
    await pickInChooser('选择字幕文件', file);
    await waitForScript(d, 'return document.querySelector(".line-row textarea")?.value ?? null', '今晚的月色真美', 20000);
    await waitForScript(d, title, '字幕编辑 · SRT');
  });

  test('an import without lines replaces nothing: the document and the typed translations stay', async () => {
    await importPasted(d, srt(['00:00:01,000', '00:00:02,000', '第一句'], ['00:00:03,000', '00:00:04,000', '第二句']));
    await waitForScript(d, count, '2 条');
    await openNav(d, '翻译协作');
    const translation = 'return [...document.querySelectorAll(".seg-row textarea[aria-label=\\"译文\\"]")].map((t) => t.value)';
    await d.wait(until.elementLocated(By.css('.seg-row textarea[aria-label="译文"]')), 10000);
    await d.findElement(By.css('.seg-row textarea[aria-label="译文"]')).sendKeys('first line');
    await waitForScript(d, translation, ['first line', '']);

    await openEditor(d);
    await expectToast(d, () => importPasted(d, 'no cue in here at all'), ['无法导入', '没有可识别的字幕行']);
    // A chosen file without lines replaces nothing either.
    const file = path.join(home, 'notes.srt');
    writeFileSync(file, 'just a note, no cue');
    await d.findElement(byText('button', '选择字幕文件')).click();
    await expectToast(d, () => pickInChooser('选择字幕文件', file), ['无法导入', '没有可识别的字幕行'], 20000);
    assert.equal(await d.executeScript(count), '2 条');
    await openNav(d, '翻译协作');
    await waitForScript(d, translation, ['first line', '']);
    await openEditor(d);
  });

  test('a typesetter\'s script comes back whole after one edit', async () => {
    const original = readFileSync(new URL('../subtitle/fixtures/typeset.ass', import.meta.url), 'utf8');
    const file = path.join(home, 'typeset.ass');
    writeFileSync(file, '\ufeff' + original.replaceAll('\n', '\r\n'));
    await d.findElement(byText('button', '选择字幕文件')).click();
    await expectToast(d, () => pickInChooser('选择字幕文件', file), ['已导入 typeset.ass', '4 条 · 编码 UTF-8'], 20000);
    await waitForScript(d, title, '字幕编辑 · ASS');
    // The comment line is shown, muted and tagged, first by its start; rows are drawn only near the screen.
    await d.executeScript('document.querySelector(".line-table").scrollIntoView({ block: "center" })');
    await waitForScript(d, 'return [...document.querySelectorAll(".line-row")].map((r) => r.querySelector(".comment-tag")?.textContent ?? "")',
      ['注释', '', '', '']);
    await retype(await (await row(d, 4)).findElement(By.css('textarea')), '明天见');
    await waitForExport(d, /,Ryo,0,0,0,,明天见\n/);
    await expectToast(d, () => press(d, '下载 .ass'), ['已导出 .ass', 'typeset.ass 已存到本机下载目录']);
    const saved = readFileSync(path.join(downloads, 'typeset.ass'), 'utf8');
    assert.equal(saved, '\ufeff' + original.replace(',Ryo,0,0,0,,明天见\\N路上小心', ',Ryo,0,0,0,,明天见'));
  });

  test('time-code fields: a matching text stores at once, any other stays as typed until the field is left', async () => {
    await importPasted(d, srt(['00:00:00,000', '00:00:09,000', 'one']));
    await waitForScript(d, count, '1 条');
    const cases = [
      ['00:00:01,5', '00:00:01,005', '8.00s'],
      ['1:2:3.45', '01:02:03,045', '—'],
      ['abc', '01:02:03,045', '—'],
      [' 0:0:2,25 ', '00:00:02,025', '6.97s'],
      ['00:00:03', '00:00:02,025', '6.97s'],
    ];
    for (const [typed, shown, duration] of cases) {
      const field = await startField(d, '1');
      await field.click();
      await retype(field, typed);
      // While focused the field keeps the text as typed.
      await waitForScript(d, 'return document.activeElement.value', typed);
      await waitForScript(d, 'return document.querySelector(".line-row .c-dur").textContent', duration);
      await field.sendKeys(Key.TAB);
      await waitForScript(d, 'return document.querySelector(\'.line-row input[aria-label="起始"]\').value', shown);
    }
    // Enter also shows the stored value.
    const field = await startField(d, '1');
    await retype(field, '0:0:4.5', Key.ENTER);
    await waitForScript(d, 'return document.activeElement.value', '00:00:04,005');
  });

  test('new line after the last line in document order; delete of the selected and of another line', async () => {
    await importPasted(d, srt(['00:00:50,000', '00:01:00,000', 'late'], ['00:00:03,000', '00:00:05,000', 'last']));
    await waitForScript(d, count, '2 条');
    await d.findElement(byText('button', '＋ 新建行')).click();
    await waitForScript(d, count, '3 条');
    let r = await d.executeScript(rows);
    assert.deepEqual(r.map((x) => [x.n, x.start, x.end, x.text, x.sel]), [
      ['1', '00:00:03,000', '00:00:05,000', 'last', false],
      ['2', '00:00:05,000', '00:00:07,000', '', true],
      ['3', '00:00:50,000', '00:01:00,000', 'late', false],
    ]);
    // Deleting another line keeps the selection; deleting the selected one clears it.
    await (await row(d, '3')).findElement(By.css('.del')).click();
    await waitForScript(d, count, '2 条');
    assert.deepEqual((await d.executeScript(rows)).map((x) => x.sel), [false, true]);
    await (await row(d, '2')).findElement(By.css('.del')).click();
    await waitForScript(d, count, '1 条');
    assert.deepEqual((await d.executeScript(rows)).map((x) => [x.text, x.sel]), [['last', false]]);
    // A click on the row selects it; a click in its text box does not.
    await (await row(d, '1')).findElement(By.css('textarea')).click();
    assert.equal((await d.executeScript(rows))[0].sel, false);
    await (await row(d, '1')).findElement(By.css('.c-num')).click();
    await waitForScript(d, 'return document.querySelector(".line-row").classList.contains("sel")', true);
  });

  test('warnings, the bad colour, and a line that starts after it ends', async () => {
    await importPasted(d, srt(
      ['00:00:10,000', '00:00:11,000', 'a'.repeat(19)],
      ['00:00:20,000', '00:00:21,000', 'b'.repeat(18)],
      ['00:00:30,000', '00:00:40,000', '一二三四五六七八九十一二三四五六七八九'],
      ['00:00:50,000', '00:00:51,000', '一二三四五六七八九十一二三四五六七八九'],
      ['00:00:15,000', '00:00:05,000', 'backwards'],
    ));
    await waitForScript(d, count, '5 条');
    const r = await d.executeScript(rows);
    assert.deepEqual(r.map((x) => [x.text.slice(0, 3), x.dur, x.tag, x.flagged, x.bad]), [
      ['aaa', '1.00s', 'CPS 19.0', true, true],
      ['bac', '—', '', false, false],
      ['bbb', '1.00s', '', false, false],
      ['一二三', '10.00s', '行长 ', true, true],
      ['一二三', '1.00s', '行长 CPS 19.0', true, true],
    ]);
    // Typing into a row's text box updates its tag.
    const text = await (await row(d, '3')).findElement(By.css('textarea'));
    await text.sendKeys('b');
    await waitForScript(d, 'return document.querySelectorAll(".line-row")[2].querySelector(".warn-tag")?.textContent ?? ""', 'CPS 19.0');
  });

  test('ASS style edits: a colour goes through #RRGGBB and back, names and alignment are stored', async () => {
    await importPasted(d, ass([['Main', '&H00FF8000', 0, 2]], [['Main', 'hi']]));
    await waitForScript(d, count, '1 条');
    const colour = await d.findElement(By.css('.style-row input[type=color]'));
    assert.equal((await colour.getAttribute('value')).toLowerCase(), '#0080ff');
    await paste(d, colour, '#12ab34');
    await waitForExport(d, /^Style: Main,Arial,40,&H0034ab12,/im);
    const name = await d.findElement(By.css('.style-row input[type=text]'));
    await name.sendKeys(Key.END, '2');
    await d.findElement(By.css('.style-row .gselect-trigger')).click();
    await d.wait(until.elementLocated(By.xpath('//*[contains(@class,"gselect-option")][normalize-space(.)="7"]')), 5000).click();
    await waitForExport(d, /^Style: Main2,Arial,40,&H0034ab12,[^\n]*,7,/im);
    assert.equal((await colour.getAttribute('value')).toLowerCase(), '#12ab34');
    // Renaming a style leaves the lines' style as it was.
    assert.match(await exportText(d), /^Dialogue: [^\n]*,Main,,/m);
  });

  test('export into the download folder with the byte-order mark, twice; copy to the clipboard', async () => {
    await d.findElement(byText('button', '载入示例')).click();
    await waitForScript(d, count, '4 条');
    await waitForExport(d, /^1\n00:00:01,000 --> /);
    for (const file of ['sample.ass', 'sample (1).ass']) {
      await expectToast(d, () => press(d, '另存为 .ass'),
        ['已导出 .ass', 'sample.ass 已存到本机下载目录']);
      assert.ok(existsSync(path.join(downloads, file)), file);
    }
    const bytes = readFileSync(path.join(downloads, 'sample.ass'));
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const text = bytes.subarray(3).toString('utf8');
    assert.equal(text.match(/^Style: /gm).length, 1);
    assert.match(text, /^Style: Default,Microsoft YaHei,48,/m);
    await waitForScript(d, title, '字幕编辑 · SRT');

    await expectToast(d, () => press(d, '下载 .srt'),
      ['已导出 .srt', 'sample.srt 已存到本机下载目录']);
    const srtBytes = readFileSync(path.join(downloads, 'sample.srt'));
    assert.equal(srtBytes.toString('utf8'), '\ufeff' + await exportText(d));

    await expectToast(d, () => press(d, '复制 SRT'), ['全片已复制', 'SRT 文本在剪贴板里，4 行']);
    assert.equal(sh('xclip', '-o', '-selection', 'clipboard'), (await exportText(d)).trim());
  });

  test('shift and scale; a factor of 0 is refused', async () => {
    await importPasted(d, srt(['00:00:01,000', '00:00:02,000', 'x']));
    await waitForScript(d, count, '1 条');
    const shift = await d.findElement(By.css('input[aria-label="整体平移 (ms，可负)"]'));
    await retype(shift, '-1500');
    await d.findElement(byText('button', '应用平移')).click();
    await waitForScript(d, 'return [...document.querySelectorAll(".line-row input.tc")].map((i) => i.value).join(" ")',
      '00:00:00,000 00:00:00,500');
    assert.equal(await shift.getAttribute('value'), '0');
    const scale = await d.findElement(By.css('input[aria-label="整体缩放 (1.0=不变)"]'));
    await retype(scale, '0');
    await expectToast(d, () => press(d, '应用缩放'), ['缩放倍率无效', '倍率必须大于 0']);
    await retype(scale, '3');
    await d.findElement(byText('button', '应用缩放')).click();
    await waitForScript(d, 'return [...document.querySelectorAll(".line-row input.tc")].map((i) => i.value).join(" ")',
      '00:00:00,000 00:00:01,500');
    assert.equal(await scale.getAttribute('value'), '1');
  });
});

describe('subtitle editor for a guest', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => server.stop());

  test('a guest selects, switches layout, exports and copies, and changes nothing', async () => {
    const app = await openAsGuest(server);
    const d = app.driver;
    try {
      await openEditor(d);
      await waitForScript(d, count, '4 条');
      const disabled = 'return [...document.querySelectorAll(arguments[0])].map((e) => e.disabled)';
      for (const selector of ['.line-row input.tc', '.line-row textarea', '.line-row .del', '.timing-panel input', '.timing-panel button']) {
        const states = await d.executeScript(disabled, selector);
        assert.ok(states.length > 0 && states.every(Boolean), selector);
      }
      for (const label of ['＋ 新建行', '解析导入', '载入示例'])
        assert.equal(await d.findElement(byText('button', label)).isEnabled(), false, label);
      assert.equal(await d.findElement(byText('button', '选择字幕文件')).getAttribute('aria-disabled'), 'true');
      assert.equal(await d.findElement(By.css('.paste-box')).isEnabled(), true);

      // The operations check the right themselves: controls forced on do nothing.
      const before = await exportText(d);
      await d.executeScript('document.querySelectorAll(".editor-view [disabled]").forEach((e) => e.removeAttribute("disabled"))');
      await d.findElement(byText('button', '＋ 新建行')).click();
      await (await row(d, '1')).findElement(By.css('.del')).click();
      await (await row(d, '2')).findElement(By.css('textarea')).sendKeys('x');
      await importPasted(d, srt(['00:00:01,000', '00:00:02,000', 'guest']));
      // Selecting a row is a round trip after the forced clicks: once it shows, they have been handled.
      await (await row(d, '3')).findElement(By.css('.c-num')).click();
      await waitForScript(d, 'return document.querySelectorAll(".line-row")[2].classList.contains("sel")', true);
      assert.equal(await d.executeScript(count), '4 条');
      assert.equal(await exportText(d), before);

      const pressed = 'return [...document.querySelectorAll(\'[aria-label="编辑器布局"] button\')].map((b) => b.getAttribute("aria-pressed")).join()';
      assert.equal(await d.executeScript(pressed), 'true,false');
      await d.findElement(byText('button', '上下')).click();
      await waitForScript(d, pressed, 'false,true');
      await waitForScript(d, 'return document.querySelector(".layout-caption").textContent', '上：视频 · 下：波形与工具左右分布');
      // The regions glide to their new places.
      await waitForScript(d, 'return document.querySelector(".ed-video").getAnimations().length', 1);
      // The layout already shown: nothing happens.
      await d.executeScript('window.__animated = 0; const a = Element.prototype.animate; '
        + 'Element.prototype.animate = function (...args) { window.__animated++; return a.apply(this, args); }');
      await d.findElement(byText('button', '上下')).click();
      // A round trip that animates nothing: once the selection moves, the click has been handled.
      await (await row(d, '2')).findElement(By.css('.c-num')).click();
      await waitForScript(d, 'return document.querySelectorAll(".line-row")[1].classList.contains("sel")', true);
      assert.equal(await d.executeScript('return window.__animated'), 0);
      await waitForScript(d, pressed, 'false,true');

      await expectToast(d, () => press(d, '下载 .srt'),
        ['已导出 .srt', 'sample.srt 已存到本机下载目录']);
      await expectToast(d, () => press(d, '复制 SRT'), ['全片已复制', 'SRT 文本在剪贴板里，4 行']);
    } finally {
      await app.close();
    }
  });
});

describe('a long document', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => server.stop());

  test('40 fast keys into the last row of 5,000 lines are all kept, and stored across a restart', async () => {
    const data = newDataFolder();
    const cues = [];
    for (let i = 0; i < 5000; i++) {
      const t = (ms) => new Date(ms).toISOString().slice(11, 23).replace('.', ',');
      cues.push([t(i * 2500), t(i * 2500 + 2000), `第${i + 1}句 我们明天一起去看海吧\nLet's go to the sea tomorrow`]);
    }
    const typed = 'The quick brown fox jumps over 13 dogs!!';
    assert.equal(typed.length, 40);
    const lastText = 'const rs = document.querySelectorAll(".line-row"); const r = rs[rs.length - 1]; '
      + 'return r && r.querySelector(".c-num").textContent === "5000" ? r.querySelector("textarea").value : null';
    const toEnd = 'const l = document.querySelector(".line-list"); l.scrollIntoView({ block: "start" }); l.scrollTop = l.scrollHeight;';
    const original = 'Let\'s go to the sea tomorrow';

    let app = await openSignedIn(server, data);
    try {
      await openEditor(app.driver);
      await importPasted(app.driver, srt(...cues));
      await waitForScript(app.driver, count, '5000 条', 30000);
      await app.driver.executeScript(toEnd);
      await waitForScript(app.driver, lastText, `第5000句 我们明天一起去看海吧\n${original}`, 20000);
      const box = await app.driver.findElement(By.xpath('//div[contains(@class,"line-row")][span[@class="c-num"]="5000"]//textarea'));
      await box.sendKeys(Key.END, typed);
      await waitForScript(app.driver, lastText, `第5000句 我们明天一起去看海吧\n${original}${typed}`, 20000);
      // The page's box holds the keys at once; the export shows them once the program has them all.
      await waitForScriptMatch(app.driver, exportBox, (v) => v?.includes(`${original}${typed}`), 20000);
    } finally {
      await app.close();
    }
    app = await openApp({ server, data });
    try {
      await waitForScript(app.driver, screen, 'main', 20000);
      await app.driver.wait(until.elementLocated(By.css('.editor-view .line-list')), 20000);
      await waitForScript(app.driver, count, '5000 条', 20000);
      await app.driver.executeScript(toEnd);
      await waitForScript(app.driver, lastText, `第5000句 我们明天一起去看海吧\n${original}${typed}`, 20000);
    } finally {
      await app.close();
    }
  });
});

describe('a subtitle file given on the command line', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => server.stop());

  test('opens in the editor once signed in; an unreadable file and a guest get a toast', async () => {
    const file = path.join(home, 'episode 01.ass');
    writeFileSync(file, ass([['Default', '&H00FFFFFF', 0, 2]], [['Default', '命令行打开的字幕'], ['Default', 'second']]));
    const cases = [
      { name: 'readable file, administrator', arg: file, enter: (d) => signIn(d, 'admin', adminPassword) },
      // The team's document is shared: the one the first case opened.
      { name: 'missing file', arg: path.join(home, 'missing.srt'), enter: (d) => signIn(d, 'admin', adminPassword),
        toast: ['读取失败', 'missing.srt 无法读取'], lines: '2 条' },
      // A guest has no server: the installation's own sample.
      { name: 'guest', arg: file, enter: (d) => d.wait(until.elementLocated(byText('button', '游客只读体验（无需账号）')), 20000).click(),
        toast: ['无法打开字幕文件', '你暂无「字幕编辑」的编辑权限'], lines: '4 条' },
    ];
    for (const c of cases) {
      const app = await openApp({ server, data: newDataFolder(), args: [c.arg] });
      const d = app.driver;
      try {
        await d.wait(until.elementLocated(By.css('input[placeholder="用户名"]')), 20000);
        if (c.toast) await expectToast(d, () => c.enter(d), c.toast, 20000);
        else await c.enter(d);
        // The editor is shown in every case; only the readable file replaces the document.
        await d.wait(until.elementLocated(By.css('.editor-view')), 20000);
        if (c.toast) {
          await waitForScript(d, count, c.lines, 20000);
        } else {
          await waitForScript(d, count, '2 条', 20000);
          await waitForScript(d, title, '字幕编辑 · ASS');
          await waitForScript(d, 'return document.querySelector(".line-row textarea")?.value ?? null', '命令行打开的字幕', 20000);
        }
        // The next case starts signed out: the session outlives the window.
        await logOut(d);
      } catch (e) {
        e.message = `${c.name}: ${e.message}`;
        throw e;
      } finally {
        await app.close();
      }
    }
  });
});
