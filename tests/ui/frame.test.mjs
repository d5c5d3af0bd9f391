// The application frame in the real window, against a real qelvo-server on
// loopback: start-up screens, navigation, the sidebar, the no-team guide, the
// read-only notice, guest mode, the main area's scroll on a view change and
// the crash card.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { waitForScript } from './harness.mjs';
import { adminPassword, byText, newDataFolder, openApp, openAsGuest, openNav, openSignedIn, signIn, startServer } from './app.mjs';

const navLabels = ['项目 / 流水线', '片源 / 光盘', '翻译协作', '字幕编辑 · 打轴/特效', '编码压制', '质检 QC', '封装发布',
  '团队与权限', '更新日志'];
const highlighted = 'const b = document.querySelector(".nav-item.active"); '
  + 'return b && (b.querySelector(".nav-label")?.textContent ?? b.title)';
const roNotice = 'const r = document.querySelector(".ro-bar"); return r ? r.textContent : null';
const screen = 'return document.querySelector(".app-layout") ? "main" : document.querySelector(".auth-screen") ? "signin" '
  + ': document.querySelector(".crash-card") ? "crash" : document.querySelector(".boot-screen") ? "boot" : "other"';

async function register(server, username, groupId = 't_qelvo') {
  const r = await server.api('POST', '/register', { username, password: 'secret-1', displayName: username,
    identity: 'member', groupId });
  assert.ok(r.ok, JSON.stringify(r));
  return r.data;
}

async function adminToken(server) {
  const r = await server.api('POST', '/login', { username: 'admin', password: adminPassword });
  assert.ok(r.ok, JSON.stringify(r));
  return r.data.token;
}

async function logOut(driver) {
  await driver.findElement(byText('button', '退出登录')).click();
  await waitForScript(driver, screen, 'signin');
}

describe('frame', () => {
  // A server of its own for every test: a session token left in the keyring
  // by an earlier test means nothing to it.
  let server;
  beforeEach(async () => { server = await startServer(); });
  afterEach(() => server.stop());

  test('first start: sign-in, admin main layout, every entry, fold, restart restores the view', async () => {
    const data = newDataFolder();
    let app = await openApp({ server, data });
    try {
      await waitForScript(app.driver, screen, 'signin', 20000);
      await signIn(app.driver, 'admin', adminPassword);
      await waitForScript(app.driver, screen, 'main', 20000);
      const standing = await app.driver.findElement(By.css('.side-standing')).getText();
      assert.equal(standing, '系统管理员');
      assert.match(await app.driver.findElement(By.css('.side-version')).getText(), /v1\.1\.0$/);
      assert.equal(await app.driver.executeScript(highlighted), '项目 / 流水线');
      for (const label of navLabels) {
        await openNav(app.driver, label);
        await waitForScript(app.driver, 'return document.querySelector(".nav-item.active .nav-label").textContent', label);
        assert.equal(await app.driver.executeScript(roNotice), null, `no read-only notice for ${label}`);
      }
      const landing = await app.driver.findElement(By.css('a.nav-item'));
      assert.equal(await landing.getAttribute('title'), '主页（在新标签页打开）');
      assert.equal(await landing.getAttribute('target'), '_blank');
      // Fold: badges only, the fold button turns.
      await app.driver.findElement(By.css('.side-fold')).click();
      await waitForScript(app.driver, 'return document.querySelector(".sidebar").classList.contains("collapsed")', true);
      assert.equal(await app.driver.findElement(By.css('.side-fold')).getAttribute('title'), '展开侧栏');
      assert.equal(await app.driver.executeScript('return document.querySelectorAll(".nav-label").length'), 0);
      assert.equal(await app.driver.executeScript('return document.querySelector(".nav-item.active").title'), '更新日志');
    } finally {
      await app.close();
    }
    app = await openApp({ server, data });
    try {
      await waitForScript(app.driver, screen, 'main', 20000);
      await waitForScript(app.driver, 'return document.querySelector(".nav-item.active .nav-label")?.textContent ?? null',
        '更新日志');
      assert.equal(await app.driver.executeScript('return document.querySelector(".sidebar").classList.contains("collapsed")'),
        false);
      await logOut(app.driver);
    } finally {
      await app.close();
    }
  });

  test('a member without the project right sees the read-only notice; team falls back to the pipeline', async () => {
    await register(server, 'reader');
    const app = await openSignedIn(server, newDataFolder(), 'reader', 'secret-1');
    try {
      assert.equal(await app.driver.findElement(By.css('.side-standing')).getText(), '组员');
      await waitForScript(app.driver, roNotice,
        '只读你暂无「项目 / 流水线」的编辑权限，可查看但无法增 / 改 / 删。如需操作，请联系组管理员在「团队与权限」中开通。');
      await openNav(app.driver, '团队与权限');
      await waitForScript(app.driver, highlighted, '项目 / 流水线');
      await logOut(app.driver);
    } finally {
      await app.close();
    }
  });

  test('no team: the guide everywhere but the changelog; creating a group lets it give way with every right', async () => {
    const { user } = await register(server, 'lonely');
    const token = await adminToken(server);
    assert.ok((await server.api('DELETE', `/teams/t_qelvo/members/${user.id}`, undefined, token)).ok);
    const app = await openSignedIn(server, newDataFolder(), 'lonely', 'secret-1');
    try {
      const guide = 'return document.querySelector(".no-team h2")?.textContent ?? null';
      await waitForScript(app.driver, guide, '还没有加入任何团队');
      for (const label of ['字幕编辑 · 打轴/特效', '团队与权限']) {
        await openNav(app.driver, label);
        await waitForScript(app.driver, guide, '还没有加入任何团队');
      }
      await openNav(app.driver, '更新日志');
      await waitForScript(app.driver, highlighted, '更新日志');
      await waitForScript(app.driver, guide, null);
      await openNav(app.driver, '项目 / 流水线');
      const create = await app.driver.wait(until.elementLocated(byText('button', '创建字幕组')), 10000);
      assert.equal(await create.isEnabled(), false);
      const field = await app.driver.findElement(By.css('input[placeholder="字幕组名，如：Tarnel字幕组"]'));
      await field.sendKeys('独行字幕组');
      await waitForScript(app.driver, 'return !document.querySelector(".no-team .btn.primary").disabled', true);
      await create.click();
      await waitForScript(app.driver, guide, null, 20000);
      // The creator owns the group with every module right: no notice.
      assert.equal(await app.driver.executeScript(roNotice), null);
      await waitForScript(app.driver, 'return document.querySelector(".side-team .gselect-value")?.textContent ?? null',
        '独行字幕组');
      await logOut(app.driver);
    } finally {
      await app.close();
    }
  });

  test('guest mode: read-only everywhere, the team view shows the pipeline, sign-out returns to sign-in', async () => {
    const app = await openAsGuest(server);
    try {
      assert.equal(await app.driver.findElement(By.css('.side-standing')).getText(), '游客 · 只读');
      await waitForScript(app.driver, 'return document.querySelector(".side-team .gselect-value")?.textContent ?? null',
        'Tarnel字幕组');
      for (const label of ['片源 / 光盘', '质检 QC']) {
        await openNav(app.driver, label);
        await waitForScript(app.driver, `const r = document.querySelector(".ro-bar"); return !!r && r.textContent.includes("${label}")`, true);
      }
      await openNav(app.driver, '团队与权限');
      await waitForScript(app.driver, highlighted, '项目 / 流水线');
      await logOut(app.driver);
    } finally {
      await app.close();
    }
  });

  test('a view shown after another was scrolled starts at its top, its page head in sight', async () => {
    const app = await openSignedIn(server, newDataFolder());
    const scrolled = 'return document.querySelector(".main-area").scrollTop';
    // How far the main area could scroll, and whether the shown page head lies inside it.
    const shown = 'const m = document.querySelector(".main-area"); const h = m.querySelector(".page-head h1"); '
      + 'if (!h) return null; const a = m.getBoundingClientRect(), r = h.getBoundingClientRect(); '
      + 'return { text: h.firstChild.textContent, room: m.scrollHeight - m.clientHeight, inSight: r.top >= a.top && r.bottom <= a.bottom }';
    try {
      await openNav(app.driver, '更新日志');
      await app.driver.wait(until.elementLocated(By.css('.changelog .page-head')), 10000);
      const scroll = 'document.querySelector(".main-area").scrollTop = 300';
      await app.driver.executeScript(scroll);
      const offset = await app.driver.executeScript(scrolled);
      assert.equal(offset, 300, 'the changelog scrolls');
      for (const [label, head] of [['编码压制', '编码导出'], ['更新日志', '更新日志']]) {
        await openNav(app.driver, label);
        await waitForScript(app.driver, 'return document.querySelector(".main-area .page-head h1")?.firstChild.textContent ?? null', head);
        const view = await app.driver.executeScript(shown);
        // Room to keep the old offset, so a kept offset would show.
        assert.ok(view.room >= offset, `${label} is tall enough to keep the offset`);
        assert.equal(await app.driver.executeScript(scrolled), 0, label);
        assert.equal(view.inSight, true, label);
        await app.driver.executeScript(scroll);
      }
    } finally {
      await app.close();
    }
  });

  test('crash card: diagnostic, copy, reload, and reset to the seed while staying signed in', async () => {
    const data = newDataFolder();
    let app = await openApp({ server, data, args: ['--throw-once-in', 'changelog'] });
    try {
      await signIn(app.driver, 'admin', adminPassword);
      await waitForScript(app.driver, screen, 'main', 20000);
      await openNav(app.driver, '更新日志');
      await waitForScript(app.driver, screen, 'crash');
      assert.equal(await app.driver.findElement(By.css('.crash-card h2')).getText(), '页面渲染出错');
      const diagnostic = await app.driver.findElement(By.css('.crash-diagnostic')).getText();
      assert.match(diagnostic, /^std::runtime_error: 测试视图在渲染时抛出的异常\n\n--- componentStack ---\n {4}in View\(changelog\)\n {4}in MainLayout\n {4}in Frame$/);
      await app.driver.findElement(byText('button', '复制诊断信息')).click();
      await app.driver.wait(async () => {
        try { return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8' }) === diagnostic; } catch { return false; }
      }, 10000);
      // Reload: the whole start-up again; the view now draws.
      await app.driver.findElement(byText('button', '重新加载')).click();
      await waitForScript(app.driver, screen, 'main', 20000);
      await waitForScript(app.driver, highlighted, '更新日志');
    } finally {
      await app.close();
    }
    app = await openApp({ server, data, args: ['--throw-in', 'changelog'] });
    try {
      await waitForScript(app.driver, screen, 'crash', 20000);
      await app.driver.findElement(byText('button', '重置数据并重载')).click();
      // The seed state opens the pipeline view; the session stays.
      await waitForScript(app.driver, screen, 'main', 20000);
      await waitForScript(app.driver, highlighted, '项目 / 流水线');
      assert.equal(await app.driver.findElement(By.css('.side-standing')).getText(), '系统管理员');
      await logOut(app.driver);
    } finally {
      await app.close();
    }
  });

  // Without a configured server the program starts its own. Its generated
  // password shows once, on the start screen; a lost one is set anew with
  // qelvo-server set-password on the program's database while it is closed.
  test('embedded server: the one-time password signs in; set-password replaces it', async () => {
    const data = newDataFolder();
    const notice = 'const n = [...document.querySelectorAll(".frame-notices .warn-box")]'
      + '.map((e) => e.textContent).find((t) => t.startsWith("初始管理员账号 admin 的密码：")); return n ?? null';
    let app = await openApp({ data });
    try {
      await waitForScript(app.driver, screen, 'signin', 20000);
      const text = await app.driver.executeScript(notice);
      const [, generated] = /^初始管理员账号 admin 的密码：(.+?)（只显示这一次/.exec(text);
      await signIn(app.driver, 'admin', generated);
      await waitForScript(app.driver, screen, 'main', 20000);
      assert.equal(await app.driver.executeScript(notice), null, 'the password is shown only before signing in');
      await logOut(app.driver);
    } finally {
      await app.close();
    }

    const file = path.join(data, 'new-password');
    writeFileSync(file, 'replaced-pass-1\n');
    execFileSync(process.env.QELVO_SERVER, ['set-password', 'admin', '--db', path.join(data, 'qelvo', 'server.db'),
      '--password-file', file]);
    app = await openApp({ data });
    try {
      await waitForScript(app.driver, screen, 'signin', 20000);
      assert.equal(await app.driver.executeScript(notice), null, 'a second start generates nothing');
      await signIn(app.driver, 'admin', 'replaced-pass-1');
      await waitForScript(app.driver, screen, 'main', 20000);
    } finally {
      await app.close();
    }
  });
});
