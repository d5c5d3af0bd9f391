// The time from choosing a file to the first drawn waveform in the product
// program's editor (Release build, full theme, signed in against a server on
// loopback): for each episode, RUNS times, the file is chosen in the GTK file
// chooser; the clock starts when the page shows the player (the chooser's
// answer reached the view and the decoder started; the player gets the file
// once the decode is over) and stops when the waveform canvas holds peaks.
// Usage: node window_bench.mjs QELVO QELVO_SERVER RUNS FILE...
import path from 'node:path';
import { createRequire } from 'node:module';
import { load, median } from '../ui/keystroke_timing.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../../tests/ui/package.json'));
const { By, until } = require('selenium-webdriver');

const [app, server, runs, ...files] = process.argv.slice(2);
process.env.QELVO_APP = app;
process.env.QELVO_SERVER = server;
const { byText, newDataFolder, openEditor, openSignedIn, pickInChooser, startServer } = await import(path.join(here, '../../tests/ui/app.mjs'));

// Resolves with the milliseconds from the player's appearance to the patch
// batch that draws peaks on the canvas (the frame showing it follows). Timed
// from DOM changes, not animation frames: the engine holds those back around
// the closing of the file chooser.
const watch = `const done = arguments[0];
  let shown = null;
  const drawn = () => {
    const c = document.querySelector(".ed-wave-canvas");
    if (!c) return false;
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 0 && d[i + 2] > 150 && d[i] < 120) return true;
    return false;
  };
  const observer = new MutationObserver(() => {
    if (shown === null && document.querySelector(".ed-player")) shown = performance.now();
    if (shown !== null && drawn()) {
      observer.disconnect();
      done(performance.now() - shown);
    }
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });`;

const srv = await startServer();
const { driver, close } = await openSignedIn(srv, newDataFolder());
try {
  await driver.manage().setTimeouts({ script: 600000 });
  await openEditor(driver);
  await driver.findElement(byText('button', '载入示例')).click();
  await driver.wait(until.elementLocated(By.css('.ed-drop')), 10000);
  for (const file of files) {
    const times = [];
    for (let i = 0; i < Number(runs); i++) {
      const timed = driver.executeAsyncScript(watch);
      await driver.findElement(byText('button', '选择音视频')).click();
      await pickInChooser('选择音视频', file);
      times.push(await timed);
      await driver.findElement(byText('button', '移除')).click();
      await driver.wait(until.elementLocated(By.css('.ed-drop')), 10000);
    }
    console.log(`${path.basename(file)}: choice to first drawn waveform, median ${(median(times) / 1000).toFixed(2)} s `
      + `(runs: ${times.map((t) => (t / 1000).toFixed(2)).join(', ')}; load ${load()})`);
  }
} finally {
  await close();
  srv.stop();
}
