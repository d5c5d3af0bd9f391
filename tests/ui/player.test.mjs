// The editor's media half in the product program: a short clip made with
// ffmpeg is chosen in the system file chooser, its waveform is drawn, and
// playing moves the play head; "移除" brings the drop zone back.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { waitForScript } from './harness.mjs';
import { byText, newDataFolder, openEditor, openSignedIn, pickInChooser, startServer } from './app.mjs';

const sh = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const dropText = 'return document.querySelector(".ed-drop-main")?.textContent ?? null';
const time = 'return document.querySelector(".ed-time")?.textContent ?? null';
// How many columns of the canvas hold a peak's colour: the waveform is drawn.
const drawnColumns = `const c = document.querySelector(".ed-wave-canvas");
  if (!c) return 0;
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const cols = new Set();
  for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 0 && d[i + 2] > 150 && d[i] < 120) cols.add((i / 4) % c.width);
  return cols.size`;

// A three-second clip: test picture and a tone.
function makeClip() {
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'qelvo-player-')), 'clip.webm');
  sh('ffmpeg', '-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=25:duration=3',
    '-f', 'lavfi', '-i', 'sine=frequency=440:duration=3',
    '-c:v', 'libvpx', '-b:v', '300k', '-c:a', 'libvorbis', '-shortest', file);
  return file;
}

async function chooseInDialog(driver, button, title, file) {
  await driver.findElement(byText('button', button)).click();
  await pickInChooser(title, file);
}

describe('video and waveform timing', () => {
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
    await chooseInDialog(d, '选择音视频', '选择音视频', makeClip());
    await d.wait(async () => (await d.executeScript(drawnColumns)) > 0, 20000, 'no waveform drawn');
    assert.ok(await d.findElement(byText('button', '更换音视频')));
    assert.match(await d.executeScript(time), /^00:00:00,000 \/ 00:00:03,0\d\d$/);

    await d.findElement(By.css('.ed-play')).click();
    await d.wait(async () => !(await d.executeScript(time)).startsWith('00:00:00,000'), 10000, 'the play head did not move');
    await d.findElement(By.css('.ed-play')).click();
    await waitForScript(d, 'return document.querySelector(".ed-play").textContent', '▶');

    // Keys typed into a line's text box stay there: no play, no selection step.
    const box = await d.findElement(By.css('.line-row textarea'));
    const before = await d.executeScript(time);
    await box.sendKeys(' ', Key.ARROW_DOWN, ',');
    await sleep(500);
    assert.equal(await d.executeScript('return document.querySelector(".ed-play").textContent'), '▶');
    assert.equal(await d.executeScript(time), before);
    assert.match(await box.getAttribute('value'), / ,$/);

    await d.findElement(byText('button', '移除')).click();
    await waitForScript(d, dropText, '点击「选择音视频」或拖入文件');
    assert.equal(await d.executeScript('return document.querySelector(".ed-wave-empty")?.textContent'),
      '选择音视频后在此显示波形，对照打轴');
  });
});
