// Starts WebKitWebDriver and the test-view program under it, one session per view.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { Builder, Capabilities, By, until } from 'selenium-webdriver';

const binary = process.env.QELVO_TESTVIEWS;
if (!binary) throw new Error('QELVO_TESTVIEWS must name the qelvo-testviews program');

function freePort() {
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

// Opens the program showing test view `view`; returns { driver, close }.
export async function openView(view, extraArgs = []) {
  const port = await freePort();
  const webdriver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'inherit', 'inherit'] });
  await waitForPort(port, Date.now() + 20000);
  const caps = new Capabilities();
  caps.set('browserName', 'qelvo');
  caps.set('webkitgtk:browserOptions', { binary, args: ['--automation', '--view', view, ...extraArgs] });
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

// Waits until `script` (returning a value) gives `expected`; returns the last value.
export async function waitForScript(driver, script, expected, timeout = 10000) {
  let last;
  try {
    await driver.wait(async () => {
      last = await driver.executeScript(script);
      return JSON.stringify(last) === JSON.stringify(expected);
    }, timeout);
  } catch (e) {
    throw new Error(`waited for ${JSON.stringify(expected)}, last saw ${JSON.stringify(last)}`);
  }
  return last;
}
