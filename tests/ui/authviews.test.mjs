// The sign-in and registration view and the team and permissions view in the
// real window of the product program, against a real qelvo-server on
// loopback with a fresh SQLite file.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { waitForScript } from './harness.mjs';
import { adminPassword, byText, logOut, newDataFolder, openApp, openNav, openSignedIn, screen, signIn, startServer } from './app.mjs';

const message = 'const m = document.querySelector(".auth-message"); return m ? m.textContent : ""';
// The title of the newest toast raised since the shown ones were marked.
const newToast = 'const t = [...document.querySelectorAll(".toast")].filter((e) => !e.__seen).pop(); '
  + 'return t ? t.querySelector(".toast-title").textContent : ""';

const field = (driver, label) => driver.findElement(By.css(`input[aria-label="${label}"]`));

async function fill(driver, label, text) {
  const input = await field(driver, label);
  await input.clear();
  if (text) await input.sendKeys(text);
}

async function submitAndRead(driver, expected) {
  await driver.findElement(By.css('.auth-submit')).click();
  await waitForScript(driver, message, expected, 20000);
}

// Runs `act` and waits for a toast with `title` to be the newest one.
async function expectToast(driver, act, title) {
  await driver.executeScript('document.querySelectorAll(".toast").forEach((t) => { t.__seen = true; })');
  await act();
  await waitForScript(driver, newToast, title, 20000);
}

async function teamCard(driver, name) {
  const cards = await driver.findElements(By.css('.team-card'));
  for (const c of cards) {
    const input = await c.findElement(By.css('.team-name'));
    if ((await input.getAttribute('value')) === name) return c;
  }
  throw new Error(`no card for ${name}`);
}

describe('account views', () => {
  let server;
  beforeEach(async () => { server = await startServer(); });
  afterEach(() => server.stop());

  test('a start without the server opens the last account offline; the server back, it stays signed in', async () => {
    const data = newDataFolder();
    const name = 'return document.querySelector(".side-name")?.textContent ?? ""';
    let app = await openSignedIn(server, data);
    const shown = await app.driver.executeScript(name);
    assert.notEqual(shown, '');
    await app.close();
    // Renamed after this window closed: the kept account has the old name until the server is asked.
    const admin = (await server.api('POST', '/login', { username: 'admin', password: adminPassword })).data;
    const renamed = await server.api('PATCH', `/users/${admin.user.id}`, { displayName: '管理员（改名）' }, admin.token);
    assert.equal(renamed.ok, true, renamed.msg);
    await server.stop();

    app = await openApp({ server, data });
    const d = app.driver;
    try {
      await waitForScript(d, screen, 'main', 20000);
      await d.findElement(byText('button', '退出登录'));
      assert.equal(await d.executeScript(name), shown);

      await server.start();
      await waitForScript(d, name, '管理员（改名）', 40000);
      assert.equal(await d.executeScript(screen), 'main');
    } finally {
      await app.close();
    }
  });

  test('sign-in messages, admin login, registration as member and as manager', async () => {
    const app = await openApp({ server, data: newDataFolder() });
    const d = app.driver;
    try {
      await waitForScript(d, screen, 'signin', 20000);
      await submitAndRead(d, '请填写用户名与密码');
      await fill(d, '账号', 'admin');
      await fill(d, '密码', 'wrong-password');
      await submitAndRead(d, '用户名或密码错误');
      await fill(d, '密码', adminPassword);
      await (await field(d, '密码')).sendKeys(Key.ENTER);
      await waitForScript(d, screen, 'main', 20000);
      await logOut(d);

      // Registration: the checks in their order, then the group list.
      await d.findElement(byText('button', '注册')).click();
      await d.wait(until.elementLocated(By.css('.auth-card.register')), 10000);
      await fill(d, '账号', 'a');
      await fill(d, '密码', '123');
      await submitAndRead(d, '用户名需 2–24 位，仅限中英文、数字、下划线');
      await fill(d, '账号', 'xiaolin');
      await submitAndRead(d, '密码至少 6 位');
      await fill(d, '密码', 'secret-1');
      await fill(d, '确认密码', 'secret-2');
      await submitAndRead(d, '两次输入的密码不一致');
      await fill(d, '确认密码', 'secret-1');
      await submitAndRead(d, '请选择要加入的字幕组');
      await d.findElement(By.css('.auth-group .gselect-trigger')).click();
      await d.wait(until.elementLocated(By.xpath('//*[contains(@class,"gselect-option")][contains(.,"Tarnel字幕组")]')), 10000)
        .click();
      await waitForScript(d, 'return document.querySelector(".auth-group .field-hint").textContent',
        '将以普通成员身份加入「Tarnel字幕组」，由该组管理员分配压制 / QC / 封装权限。');
      await (await field(d, '确认密码')).sendKeys(Key.ENTER);
      await waitForScript(d, screen, 'main', 20000);
      assert.equal(await d.findElement(By.css('.side-standing')).getText(), '组员');
      await logOut(d);

      // As manager: an existing group name is refused by the server, a new one is created.
      await d.findElement(byText('button', '注册')).click();
      await d.findElement(By.xpath('//button[contains(@class,"id-card")][.//b[normalize-space(.)="组管理"]]')).click();
      await waitForScript(d, 'return document.querySelector(".id-card.on b")?.textContent', '组管理');
      await fill(d, '账号', 'zuzhang');
      await fill(d, '密码', 'secret-1');
      await fill(d, '确认密码', 'secret-1');
      await submitAndRead(d, '请填写要创建的字幕组名称');
      await fill(d, '字幕组名称', 'Tarnel字幕组');
      await submitAndRead(d, '字幕组名称已被占用，请换一个');
      await fill(d, '字幕组名称', '甲组');
      await (await field(d, '字幕组名称')).sendKeys(Key.ENTER);
      await waitForScript(d, screen, 'main', 20000);
      assert.equal(await d.findElement(By.css('.side-standing')).getText(), '字幕组管理');
    } finally {
      await app.close();
    }
  });

  test('team view: create, rename, members, hand over, rights, own password', async () => {
    const reg = await server.api('POST', '/register', { username: 'xiaolin', password: 'secret-1', displayName: '小林',
      identity: 'member', groupId: 't_qelvo' });
    assert.ok(reg.ok, JSON.stringify(reg));
    const app = await openApp({ server, data: newDataFolder() });
    const d = app.driver;
    try {
      await waitForScript(d, screen, 'signin', 20000);
      await signIn(d, 'admin', adminPassword);
      await waitForScript(d, screen, 'main', 20000);
      await openNav(d, '团队与权限');
      await d.wait(until.elementLocated(By.css('.teams-panel')), 10000);

      await expectToast(d, async () => {
        await (await field(d, '新字幕组名称')).sendKeys('乙组', Key.ENTER);
      }, '字幕组已创建');
      let c = await teamCard(d, '乙组');
      await expectToast(d, async () => {
        const name = await c.findElement(By.css('.team-name'));
        await name.clear();
        await name.sendKeys('丙组', Key.ENTER);
      }, '字幕组名称已更新');
      c = await teamCard(d, '丙组');
      await expectToast(d, async () => {
        await c.findElement(By.css('input[aria-label="要加入的账号名"]')).sendKeys('xiaolin', Key.ENTER);
      }, '已把 xiaolin 加入该组');
      c = await teamCard(d, '丙组');
      await expectToast(d, async () => {
        await c.findElement(By.xpath(`.//span[contains(@class,"member-chip")][@data-member=${JSON.stringify(reg.data.user.id)}]`
          + '//button[contains(@class,"chip-owner")]')).click();
      }, '所有权已移交');
      c = await teamCard(d, '丙组');
      assert.equal(await c.findElement(By.css('.team-owner')).getText(), '所有者：小林');
      await expectToast(d, async () => {
        await c.findElement(By.css('.member-chip[data-member="admin"] .chip-remove')).click();
      }, '已移出该成员');

      // A right granted here lets the member change that module, and only that one.
      await expectToast(d, async () => {
        await d.findElement(By.css(`tr[data-user="${reg.data.user.id}"] input[data-module="translate"]`)).click();
      }, '权限已更新');

      // The own password, with the right current password.
      await fill(d, '当前密码', adminPassword);
      await fill(d, '新密码', 'new-secret-1');
      await fill(d, '确认新密码', 'new-secret-1');
      await expectToast(d, () => d.findElement(byText('button', '修改密码')).click(), '密码已修改');
      const relogin = await server.api('POST', '/login', { username: 'admin', password: 'new-secret-1' });
      assert.ok(relogin.ok, JSON.stringify(relogin));
      await logOut(d);

      await signIn(d, 'xiaolin', 'secret-1');
      await waitForScript(d, screen, 'main', 20000);
      await openNav(d, '翻译协作');
      await waitForScript(d, 'return document.querySelector(".nav-item.active .nav-label").textContent', '翻译协作');
      assert.equal(await d.executeScript('return document.querySelector(".ro-bar")'), null);
      await openNav(d, '质检 QC');
      await waitForScript(d, 'return !!document.querySelector(".ro-bar")', true);
    } finally {
      await app.close();
    }
  });

  test('own password: a wrong current password is refused', async () => {
    const app = await openApp({ server, data: newDataFolder() });
    const d = app.driver;
    try {
      await waitForScript(d, screen, 'signin', 20000);
      await signIn(d, 'admin', adminPassword);
      await waitForScript(d, screen, 'main', 20000);
      await openNav(d, '团队与权限');
      await d.wait(until.elementLocated(By.css('.account-panel')), 10000);
      await fill(d, '当前密码', 'not-my-password');
      await fill(d, '新密码', 'new-secret-1');
      await fill(d, '确认新密码', 'new-secret-1');
      await expectToast(d, () => d.findElement(byText('button', '修改密码')).click(), '操作失败');
      const old = await server.api('POST', '/login', { username: 'admin', password: adminPassword });
      assert.ok(old.ok, 'the password stays as it was');
    } finally {
      await app.close();
    }
  });
});
