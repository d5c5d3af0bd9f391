// Several installations of the program against one server, as the members of
// a team have them: each its own data folder and its own keyring on a private
// D-Bus session, each window signed in as its own account. A relay between a
// window and the server can cut that window off alone.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { sh, sleep, waitForScriptMatch } from './harness.mjs';
import { adminPassword, newDataFolder, openApp, screen, signIn } from './app.mjs';

export const team = 't_qelvo';
// Sync takes a moment and retries after failures with growing pauses.
export const syncWait = 30000;
export const reconnectWait = 60000;

// The first line `stream` prints.
function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.split('\n')[0].trim());
    });
    stream.on('end', () => reject(new Error(`no line printed: ${text}`)));
  });
}

// A D-Bus session of its own with an unlocked gnome-keyring on it, as
// scripts/with-services.sh starts the suite's one; { env, stop() }, `env`
// being what the program needs to find it.
export async function startKeyring() {
  const dir = mkdtempSync(path.join(tmpdir(), 'qelvo-keyring-'));
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await firstLine(bus.stdout);
  // Its own data and runtime folders: the keyring file and the daemon's control socket.
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_RUNTIME_DIR: path.join(dir, 'run') };
  mkdirSync(path.join(dir, 'data', 'keyrings'), { recursive: true });
  mkdirSync(path.join(dir, 'run'), { mode: 0o700 });
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'],
    { stdio: ['pipe', 'ignore', 'ignore'], env });
  keyring.stdin.end('qelvo-test');
  // A client calling before it owns the name would have the bus start a second, locked keyring.
  const owned = () => {
    try {
      return sh('dbus-send', `--bus=${address}`, '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets').includes('true');
    } catch { return false; }
  };
  for (let i = 0; !owned(); i++) {
    if (i === 200) throw new Error('gnome-keyring did not take the Secret Service name');
    await sleep(50);
  }
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    stop() { keyring.kill(); bus.kill(); },
  };
}

// A loopback relay to `port`: { url, cut(), mend(), hold(), release(), stop() }. Cut, it drops its
// connections and every new one, so the window behind it finds the server gone
// while the others still reach it.
export async function startRelay(port) {
  const open = new Set();
  let cut = false;
  let held = null;  // what the windows sent while the server is held back
  const relay = net.createServer((client) => {
    if (cut) { client.destroy(); return; }
    const upstream = net.connect(port, '127.0.0.1');
    open.add(client).add(upstream);
    const drop = () => { client.destroy(); upstream.destroy(); open.delete(client); open.delete(upstream); };
    client.on('error', drop).on('close', drop);
    upstream.on('error', drop).on('close', drop);
    client.on('data', (chunk) => (held ? held.push(() => upstream.write(chunk)) : upstream.write(chunk)));
    upstream.pipe(client);
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${relay.address().port}/api`,
    cut() {
      cut = true;
      for (const socket of open) socket.destroy();
    },
    mend() { cut = false; },
    // Holds back what the windows send (connections stay open) until release().
    hold() { held = held ?? []; },
    release() {
      const waiting = held ?? [];
      held = null;
      for (const send of waiting) send();
    },
    stop() { this.cut(); relay.close(); },
  };
}

async function apiOk(server, method, route, body, token) {
  const res = await server.api(method, route, body, token);
  if (!res.ok) throw new Error(`${method} ${route}: ${JSON.stringify(res)}`);
  return res.data;
}

export const adminToken = async (server) =>
  (await apiOk(server, 'POST', '/login', { username: 'admin', password: adminPassword })).token;

// Registers a member of the team holding the module rights `perms` (keys of
// the rights table, e.g. ['project', 'translate']); returns { id, username,
// password, displayName }.
export async function addMember(server, admin, username, displayName, perms) {
  const password = `${username}-pass`;
  const { user } = await apiOk(server, 'POST', '/register',
    { username, password, displayName, identity: 'member', groupId: team });
  await setRights(server, admin, user.id, Object.fromEntries(perms.map((p) => [p, true])));
  return { id: user.id, username, password, displayName };
}

// Sets rights of an account on the server, e.g. { subtitle: false }; its windows are not told.
export const setRights = (server, admin, userId, perms) => apiOk(server, 'PATCH', `/users/${userId}`, { perms }, admin);

// The team's live records of `kind` on the server, as { id, ...fields }.
export async function serverRecords(server, admin, kind) {
  const records = [];
  for (let after = 0, more = true; more;) {
    const page = await apiOk(server, 'GET', `/teams/${team}/changes?after=${after}`, undefined, admin);
    records.push(...page.changes);
    ({ rev: after, more } = page);
  }
  const live = new Map();
  for (const c of records) if (c.kind === kind) c.deleted ? live.delete(c.id) : live.set(c.id, { id: c.id, ...c.fields });
  return [...live.values()];
}

// One member's installation: a data folder and a keyring, reached through `via`
// (the server, or a relay to it).
export async function newInstallation(via) {
  return { via, data: newDataFolder(), keyring: await startKeyring() };
}

// Opens the installation's window: the stored session restores itself, else
// `account` signs in; resolves once the main layout shows.
export async function openWindow(installation, account) {
  const app = await openApp({ server: installation.via, data: installation.data, env: installation.keyring.env });
  try {
    const d = app.driver;
    const first = await waitForScriptMatch(d, screen, /^(main|signin)$/, 30000);
    if (first === 'signin') await signIn(d, account.username, account.password);
    await d.wait(until.elementLocated(By.css('.app-layout')), 30000);
  } catch (e) {
    await app.close();
    throw e;
  }
  return app;
}

// Ends the window's program with SIGKILL, as a crash or a power cut would, then
// its WebDriver (whose session died with it).
export async function killWindow(app) {
  const program = Number(sh('pgrep', '-P', String(app.webdriverPid), '-n'));
  process.kill(program, 'SIGKILL');
  // Dead once a zombie: its files and locks are let go at exit.
  const dead = () => {
    try { return readFileSync(`/proc/${program}/stat`, 'utf8').split(') ')[1].startsWith('Z'); } catch { return true; }
  };
  while (!dead()) await sleep(50);
  process.kill(app.webdriverPid, 'SIGTERM');
}

// The sync line of the sidebar's footer ("已同步", "正在同步 n 项", "离线 · n 项待上传"), or null.
export const syncLine = `const foot = document.querySelector(".side-foot");
  const m = foot && foot.textContent.match(/已同步|正在同步 \\d+ 项|离线 · \\d+ 项待上传/);
  return m ? m[0] : null;`;

export const waitForSyncLine = (d, pattern, timeout = syncWait) => waitForScriptMatch(d, syncLine, pattern, timeout,
  (last) => `the footer never said ${pattern}, last: ${last}`);

// The newest toast holding `text`, once raised: waits for it and returns it.
export async function waitForToast(d, text, timeout = syncWait) {
  const xpath = `//div[contains(@class,"toast")][contains(normalize-space(.),${JSON.stringify(text)})]`;
  try {
    return await d.wait(until.elementLocated(By.xpath(xpath)), timeout);
  } catch {
    const shown = await d.executeScript('return [...document.querySelectorAll(".toast")].map((t) => t.textContent)');
    throw new Error(`no toast "${text}"; shown: ${JSON.stringify(shown)}`);
  }
}
