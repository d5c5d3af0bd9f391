// The product program as a process on this machine: one window per user, and
// nothing of ours (sockets, storage and media files) held by the engine's
// own processes, with the embedded server running and a media file chosen.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { sh } from './harness.mjs';
import { byText, newDataFolder, openApp, openEditor, pickInChooser } from './app.mjs';

// The program opened by openProgram: the WebDriver's child.
const programOf = (app) => Number(sh('pgrep', '-P', String(app.webdriverPid), '-n'));

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch { return 0; }  // gone meanwhile
}

// Every process below `root`, however deep (a sandbox may stand between).
function descendants(root) {
  const pids = readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number);
  const below = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const pid of pids) {
      if (!below.has(pid) && below.has(parentOf(pid))) { below.add(pid); grew = true; }
    }
  }
  below.delete(root);
  return [...below];
}

const commandOf = (pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];

// What each open descriptor of `pid` refers to ("socket:[123]", a path, ...).
function descriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).flatMap((fd) => {
    try { return [readlinkSync(`/proc/${pid}/fd/${fd}`)]; } catch { return []; }
  });
}

// The TCP sockets of this network namespace: inode -> listening or not.
function tcpSockets() {
  const sockets = new Map();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const row of readFileSync(table, 'utf8').trim().split('\n').slice(1)) {
      const cols = row.trim().split(/\s+/);
      sockets.set(`socket:[${cols[9]}]`, cols[3] === '0A');
    }
  }
  return sockets;
}

describe('the program as a process', () => {
  test('a second window for the same user is refused with a clear message', async () => {
    const data = newDataFolder();
    const app = await openApp({ data });
    try {
      const second = spawnSync(process.env.QELVO_APP, [], {
        env: { ...process.env, XDG_DATA_HOME: data }, encoding: 'utf8', timeout: 60000,
      });
      assert.equal(second.status, 1, second.stderr);
      assert.match(second.stderr, /QELVO Tools is already open for this user; use that window\./);
      // The first window goes on.
      await app.driver.findElement(By.css('#root > *'));
    } finally {
      await app.close();
    }
  });

  test('the engine\'s processes hold no socket or file of ours', async () => {
    const data = newDataFolder();
    const media = mkdtempSync(path.join(tmpdir(), 'qelvo-process-'));
    const clip = path.join(media, 'tone.wav');
    sh('ffmpeg', '-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=frequency=330:duration=2', clip);
    const app = await openApp({ data });
    const d = app.driver;
    try {
      await d.wait(until.elementLocated(byText('button', '游客只读体验（无需账号）')), 20000).click();
      await d.wait(until.elementLocated(By.css('.app-layout')), 20000);
      await openEditor(d);
      const button = await d.wait(until.elementLocated(byText('button', '选择音视频')), 10000);
      await d.executeScript('arguments[0].scrollIntoView({ block: "center" })', button);
      await button.click();
      await pickInChooser('选择音视频', clip);
      // The page plays the file through the media server: a connection is open.
      await d.wait(async () => /^http:\/\/127\.0\.0\.1:\d+\//.test(await d.executeScript(
        'const v = document.querySelector("video, audio"); return v ? v.currentSrc : ""')), 20000, 'nothing plays');

      const program = programOf(app);
      const tcp = tcpSockets();
      const ours = new Set(descriptors(program).filter((l) => tcp.has(l)));
      const listening = [...ours].filter((l) => tcp.get(l));
      assert.ok(listening.length >= 2, `the embedded and the media server listen: ${listening}`);
      const engine = descendants(program).filter((pid) => /WebKit(Web|Network)Process$/.test(commandOf(pid)));
      assert.ok(engine.length >= 2, `a web and a network process: ${engine.map(commandOf)}`);
      // The files the program opens itself (the engine keeps its own beside them).
      const files = ['storage.sqlite3', 'server.db'].map((f) => path.join(data, 'qelvo', f));
      for (const pid of engine) {
        const held = descriptors(pid);
        const leaked = held.filter((l) => ours.has(l) || l.startsWith(media) || files.some((f) => l.startsWith(f)));
        assert.deepEqual(leaked, [], `${commandOf(pid)} (${pid}) holds descriptors of the program`);
      }
    } finally {
      await app.close();
    }
  });
});
