// The application under test: a real qelvo-server on loopback with a fresh
// SQLite file, and the program (with its test views) on a private data folder.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { freePort, openProgram, sh, sleep, waitForScript } from './harness.mjs';

export const adminPassword = 'admin-pass-1';

// A fresh server; given the `port` and `dir` of one stopped before, the same
// server again (same address, same database).
export async function startServer({ port, dir } = {}) {
  const bin = process.env.QELVO_SERVER;
  if (!bin) throw new Error('QELVO_SERVER must name the qelvo-server program');
  dir ??= mkdtempSync(path.join(tmpdir(), 'qelvo-server-'));
  port ??= await freePort();
  const url = `http://127.0.0.1:${port}/api`;
  let proc;
  async function launch() {
    proc = spawn(bin, ['--listen', `127.0.0.1:${port}`, '--db', path.join(dir, 'server.db')], {
      stdio: ['ignore', 'ignore', 'inherit'],
      env: { ...process.env, QELVO_SERVER_ADMIN_PASSWORD: adminPassword },
    });
    const deadline = Date.now() + 20000;
    for (;;) {
      try {
        if ((await fetch(`${url}/health`)).ok) break;
      } catch { /* not up yet */ }
      if (Date.now() > deadline) throw new Error('qelvo-server did not start');
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  await launch();
  return {
    url,
    port,
    dir,
    async api(method, route, body, token) {
      const res = await fetch(url + route, {
        method,
        headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return res.json();
    },
    // Resolves once the process is gone and the port is free again.
    stop() {
      const running = proc;
      if (running.exitCode !== null || running.signalCode !== null) return Promise.resolve();
      const exited = new Promise((r) => running.once('exit', r));
      running.kill('SIGTERM');
      return exited;
    },
    // Starts the stopped server again on the same port and database.
    start: launch,
  };
}

// A private data folder: the work state, the storage lock, the embedded server's database.
export const newDataFolder = () => mkdtempSync(path.join(tmpdir(), 'qelvo-data-'));

// A fresh data folder holding `state` as this device's stored work state, written by qelvo-cli.
export function dataFolderWith(state) {
  const data = newDataFolder();
  const file = path.join(data, 'state.json');
  writeFileSync(file, JSON.stringify(state));
  execFileSync(process.env.QELVO_CLI, ['state', 'import', file], { env: { ...process.env, XDG_DATA_HOME: data } });
  return data;
}

// `env` is added to the program's environment (a private keyring's bus, say).
export function openApp({ server, data, args = [], env = {} }) {
  const bin = process.env.QELVO_APP;
  if (!bin) throw new Error('QELVO_APP must name the qelvo-testapp program');
  const serverArgs = server ? ['--server', server.url] : [];
  return openProgram(bin, [...serverArgs, ...args], { ...env, XDG_DATA_HOME: data });
}

export const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`);

// Which screen the program shows: "main", "signin" or "other".
export const screen = 'return document.querySelector(".app-layout") ? "main" : document.querySelector(".auth-screen") ? "signin" : "other"';

export async function signIn(driver, username, password) {
  const user = await driver.wait(until.elementLocated(By.css('input[placeholder="用户名"]')), 20000);
  await user.sendKeys(username);
  await driver.findElement(By.css('input[type=password]')).sendKeys(password);
  await driver.findElement(byText('button', '登 录')).click();
}

// Chooses the option labelled `label` in the select control `select` (an element).
export async function choose(driver, select, label) {
  await select.findElement(By.css('.gselect-trigger')).click();
  const option = await driver.wait(until.elementLocated(By.xpath('//div[contains(@class,"gselect-menu")]'
    + `//button[contains(@class,"gselect-option")][span[1][normalize-space(.)=${JSON.stringify(label)}]]`)), 10000);
  await option.click();
}

// Signs out and waits for the sign-in screen.
export async function logOut(driver) {
  await driver.findElement(byText('button', '退出登录')).click();
  await waitForScript(driver, screen, 'signin', 20000);
}

// Picks `file` in the program's GTK file chooser titled `title`: xdotool
// types the path into the chooser's location bar and presses Return until
// the dialog is gone (the location bar's completion can take a Return).
export async function pickInChooser(title, file) {
  const xdotool = (...args) => sh('xdotool', ...args);
  const find = () => { try { return xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')[0]; } catch { return ''; } };
  let dialog = find();
  for (let i = 0; i < 100 && !dialog; i++) { await sleep(100); dialog = find(); }
  if (!dialog) throw new Error(`the chooser "${title}" did not open`);
  // Now and then (a busy display) the chooser takes neither the path nor the
  // Return; the path is then typed again, replacing what the bar holds.
  for (let attempt = 0; attempt < 3 && find(); attempt++) {
    try { xdotool('windowactivate', '--sync', dialog); } catch { break; }
    // The chooser takes X's events in order: the location bar is open before the path's keys arrive.
    xdotool('key', 'ctrl+l');
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', file);
    for (let i = 0; i < 3 && find(); i++) {
      try { xdotool('windowactivate', '--sync', dialog); } catch { break; }
      xdotool('key', 'Return');
      for (let j = 0; j < 20 && find(); j++) await sleep(100);
    }
  }
  if (find()) throw new Error(`the chooser "${title}" did not take ${file}`);
}

// The program on the data folder `data`, signed in, its main layout (or the
// element `shown`) on the screen within `timeout` ms.
export async function openSignedIn(server, data, username = 'admin', password = adminPassword,
  { shown = '.app-layout', timeout = 20000 } = {}) {
  const app = await openApp({ server, data });
  try {
    await signIn(app.driver, username, password);
    await app.driver.wait(until.elementLocated(By.css(shown)), timeout);
  } catch (e) {
    await app.close();
    throw e;
  }
  return app;
}

// The program on a fresh data folder, entered as a read-only guest, its main layout shown.
export async function openAsGuest(server) {
  const app = await openApp({ server, data: newDataFolder() });
  try {
    await app.driver.wait(until.elementLocated(byText('button', '游客只读体验（无需账号）')), 20000).click();
    await app.driver.wait(until.elementLocated(By.css('.app-layout')), 20000);
  } catch (e) {
    await app.close();
    throw e;
  }
  return app;
}

// Clicks the sidebar's navigation entry labelled `label`.
export async function openNav(driver, label) {
  await driver.findElement(By.xpath('//button[contains(@class,"nav-item")][.//span[@class="nav-label"]'
    + `[normalize-space(.)=${JSON.stringify(label)}]]`)).click();
}

// Shows the subtitle editor through its navigation entry.
export async function openEditor(driver) {
  await openNav(driver, '字幕编辑 · 打轴/特效');
  await driver.wait(until.elementLocated(By.css('.editor-view')), 10000);
}

// An SRT document of `cues`, each [start, end, text].
export const srt = (...cues) => cues.map(([a, b, text], i) => `${i + 1}\n${a} --> ${b}\n${text}\n`).join('\n');

// Sets a field's value as a paste would, in one input event.
export async function paste(driver, element, text) {
  await driver.executeScript('arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
    element, text);
}

// Pastes `text` into the editor's import box and imports it.
export async function importPasted(driver, text) {
  await paste(driver, await driver.findElement(By.css('.paste-box')), text);
  await driver.findElement(byText('button', '解析导入')).click();
}

// The title and body of the newest toast raised since the shown ones were marked.
const newToast = 'const t = [...document.querySelectorAll(".toast")].filter((e) => !e.__seen).pop(); '
  + 'return t ? [t.querySelector(".toast-title").textContent, t.querySelector(".toast-body")?.textContent ?? ""] : null';

// Runs `act` and waits up to `timeout` ms for a new toast showing [title, body] `expected`.
export async function expectToast(driver, act, expected, timeout = 10000) {
  await driver.executeScript('document.querySelectorAll(".toast").forEach((t) => { t.__seen = true; })');
  await act();
  await waitForScript(driver, newToast, expected, timeout);
}
