// Starts WebKitWebDriver and a program under it (the test-view program, or the
// application with extra test views), one session per window.
import { execFileSync, spawn } from 'node:child_process';
import net from 'node:net';
import { Builder, Capabilities, By, until } from 'selenium-webdriver';

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

// Starts `binary` with `args` (and `env` added to the environment) under
// WebKitWebDriver; returns { driver, webdriverPid, close }.
export async function openProgram(binary, args, env = {}) {
  const port = await freePort();
  const webdriver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'inherit', 'inherit'],
    env: { ...process.env, ...env },
  });
  await waitForPort(port, Date.now() + 20000);
  const caps = new Capabilities();
  caps.set('browserName', 'qelvo');
  caps.set('webkitgtk:browserOptions', { binary, args: ['--automation', ...args] });
  let driver;
  try {
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
    await driver.wait(until.elementLocated(By.css('#root > *')), 20000);
  } catch (e) {
    webdriver.kill();
    throw e;
  }
  return {
    driver,
    webdriverPid: webdriver.pid,
    async close() {
      try { await driver.quit(); } finally { webdriver.kill(); }
    },
  };
}

// Opens the test-view program showing test view `view`.
export function openView(view, extraArgs = []) {
  const binary = process.env.QELVO_TESTVIEWS;
  if (!binary) throw new Error('QELVO_TESTVIEWS must name the qelvo-testviews program');
  return openProgram(binary, ['--view', view, ...extraArgs]);
}

// Waits until the value `script` returns passes `accept`: a regular expression
// it must match, or a function of it saying whether it will do. Returns that
// value; when the time runs out, throws an error worded by `failure` from the
// last value seen.
export async function waitForScriptMatch(driver, script, accept, timeout = 10000,
  failure = (last) => `never matched ${accept}: ${last}`) {
  const passes = accept instanceof RegExp ? (value) => accept.test(value) : accept;
  let last;
  try {
    await driver.wait(async () => passes(last = await driver.executeScript(script)), timeout);
  } catch {
    throw new Error(failure(last));
  }
  return last;
}

// Waits until `script` (returning a value) gives `expected`; returns the last value.
export async function waitForScript(driver, script, expected, timeout = 10000) {
  return waitForScriptMatch(driver, script, (value) => JSON.stringify(value) === JSON.stringify(expected), timeout,
    (last) => `waited for ${JSON.stringify(expected)}, last saw ${JSON.stringify(last)}`);
}

// Runs `cmd` with `args`; returns its output, trimmed.
export const sh = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim();

// Resolves after `ms` milliseconds.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The X window of a program opened by openProgram.
export function windowOf(program) {
  const pid = sh('pgrep', '-P', String(program.webdriverPid), '-n');
  return sh('xdotool', 'search', '--onlyvisible', '--pid', pid).split('\n')[0];
}

// The window's place and size on the screen: { X, Y, WIDTH, HEIGHT, ... }.
export function geometry(win) {
  const out = sh('xdotool', 'getwindowgeometry', '--shell', win);
  return Object.fromEntries(out.split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}
