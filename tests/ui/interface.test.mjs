// Drives the real program (qelvo-testviews) in the real engine.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { openView, waitForScript } from './harness.mjs';

const rowKeys = 'return [...document.querySelectorAll("#rows > li")].map((li) => li.dataset.key)';
const log = 'return document.getElementById("log").textContent';

describe('keyed list', () => {
  let view, driver;
  before(async () => { view = await openView('list'); driver = view.driver; });
  after(async () => { await view.close(); });

  const row = (key) => driver.findElement(By.css(`#rows > li[data-key="${key}"] .label`));

  test('clicks reach the right handler after rows are reordered', async () => {
    await row('c').click();
    await waitForScript(driver, log, 'c');
    await driver.findElement(By.id('reverse')).click();
    await waitForScript(driver, rowKeys, ['e', 'd', 'c', 'b', 'a']);
    await row('c').click();
    await row('a').click();
    await driver.findElement(By.css('#rows > li[data-key="b"] input')).click();
    await waitForScript(driver, log, 'c c a b(field)');
  });

  test('keyed insert, move and remove keep the surviving DOM nodes', async () => {
    await driver.executeScript('document.querySelectorAll("#rows > li").forEach((li) => { li.__mark = li.dataset.key; })');
    await driver.findElement(By.id('rotate')).click();
    await waitForScript(driver, rowKeys, ['d', 'c', 'b', 'a', 'e']);
    await driver.findElement(By.id('insert')).click();
    await waitForScript(driver, rowKeys, ['d', 'n1', 'c', 'b', 'a', 'e']);
    await driver.findElement(By.id('remove')).click();
    await driver.findElement(By.id('remove')).click();
    await waitForScript(driver, rowKeys, ['d', 'b', 'a', 'e']);
    const marks = await driver.executeScript('return [...document.querySelectorAll("#rows > li")].map((li) => li.__mark || null)');
    assert.deepEqual(marks, ['d', 'b', 'a', 'e']);
  });

  test('focus and caret survive a patch that moves the focused field', async () => {
    const field = driver.findElement(By.css('#rows > li[data-key="b"] input'));
    await field.click();
    await field.sendKeys('hello');
    await driver.executeScript('document.activeElement.setSelectionRange(2, 2)');
    const before = await driver.executeScript(rowKeys);
    await field.sendKeys(Key.F2);
    await waitForScript(driver, rowKeys, [...before].reverse());
    const state = await driver.executeScript(
      'const a = document.activeElement; return [a.closest("li") && a.closest("li").dataset.key, a.selectionStart, a.value]');
    assert.deepEqual(state, ['b', 2, 'hello']);
    await field.sendKeys('X');
    await waitForScript(driver, 'return document.activeElement.value', 'heXllo');
  });
});

describe('controlled inputs', () => {
  let view, driver;
  before(async () => { view = await openView('input'); driver = view.driver; });
  after(async () => { await view.close(); });

  test('a refused keystroke is replaced by the stored value', async () => {
    const digits = driver.findElement(By.id('digits'));
    await digits.click();
    await driver.executeScript('document.getElementById("digits").setSelectionRange(2, 2)');
    await digits.sendKeys('1a2b3');
    await waitForScript(driver, 'return document.getElementById("digits-stored").textContent', '42123');
    await waitForScript(driver, 'return document.getElementById("digits").value', '42123');
    // The caret stays where typing left it.
    assert.equal(await driver.executeScript('return document.getElementById("digits").selectionStart'), 5);
  });

  test('typing fast into a slow controlled field loses no keystroke', async () => {
    const typed = 'The quick brown fox 0123456789 字幕协同';
    const free = driver.findElement(By.id('free'));
    await free.click();
    await free.sendKeys(typed);
    // Then a burst far faster than the handler: every answer from C++ arrives
    // while newer input is pending, and must not overwrite it.
    const burst = 'jumps over the lazy dog, 快走！他们马上就要追上来了。'.repeat(6);
    await driver.executeAsyncScript(`const [text, done] = arguments;
      const el = document.getElementById("free");
      (async () => {
        for (const ch of text) {
          el.value += ch;
          el.dispatchEvent(new InputEvent("input", { bubbles: true, data: ch }));
          await new Promise((r) => setTimeout(r, 1));
        }
      })().then(done);`, burst);
    const text = typed + burst;
    await waitForScript(driver, 'return document.getElementById("free-stored").textContent', text, 20000);
    assert.equal(await driver.executeScript('return document.getElementById("free").value'), text);
  });

  test('the page can ask C++ a question and get the answer', async () => {
    const answer = await driver.executeAsyncScript('const done = arguments[0]; qelvo.ask({ n: 7 }).then(done, (e) => done(String(e)))');
    assert.deepEqual(answer, { echo: { n: 7 } });
  });
});

describe('hostile text', () => {
  let view, driver;
  before(async () => { view = await openView('escape'); driver = view.driver; });
  after(async () => { await view.close(); });

  test('markup in texts, attributes and values shows as text and never runs', async () => {
    const seen = await driver.executeScript(`return {
      text: document.getElementById("as-text").textContent,
      attrText: document.getElementById("as-attr").textContent,
      title: document.getElementById("as-attr").getAttribute("title"),
      value: document.getElementById("as-value").value,
      href: document.getElementById("as-link").getAttribute("href"),
      images: document.querySelectorAll("img").length,
      scripts: document.querySelectorAll("#root script").length,
      pwned: window.__pwned === undefined ? null : window.__pwned,
    }`);
    const breakout = '"><img src=x onerror="window.__pwned = 2">';
    assert.deepEqual(seen, {
      text: '<script>window.__pwned = 1</script>',
      attrText: breakout,
      title: breakout,
      value: breakout,
      href: 'about:blank',
      images: 0,
      scripts: 0,
      pwned: null,
    });
  });
});

describe('lazy blocks of a long table', () => {
  let view, driver;
  before(async () => { view = await openView('subtitle-table', ['--rows', '300']); driver = view.driver; });
  after(async () => { await view.close(); });

  const number = (key) => `const r = document.querySelector('[data-line="${key}"]'); return r && r.querySelector('.n').textContent`;

  test('off-screen rows arrive when scrolled to, current and taking clicks', async () => {
    await waitForScript(driver, 'return document.querySelectorAll(".sub-row").length', 100);
    // Far blocks are empty placeholders of their final height.
    assert.equal(await driver.executeScript(number('L299')), null);
    assert.equal(await driver.executeScript('return document.querySelector(".sub-chunk:last-child").offsetHeight'), 6400);
    // The window may still be laying out its first frame under load.
    const firstDelete = await driver.findElement(By.css('[data-line="L0"] .del'));
    await driver.wait(until.elementIsVisible(firstDelete), 10000);
    await firstDelete.click();
    await waitForScript(driver, number('L1'), '1');
    // Rows renumbered while held back come with their current numbers.
    await driver.executeScript('document.querySelector(".sub-chunk:last-child").scrollIntoView()');
    await waitForScript(driver, number('L299'), '299');
    assert.equal(await driver.executeScript(number('L250')), '250');
    await driver.findElement(By.css('[data-line="L250"] .del')).click();
    await waitForScript(driver, number('L251'), '250');
    assert.equal(await driver.executeScript(number('L250')), null);
    assert.equal(await driver.executeScript(number('L249')), '249');
    const box = driver.findElement(By.css('[data-line="L299"] textarea'));
    await box.click();
    await box.sendKeys('好');
    await waitForScript(driver, 'return document.activeElement.value.endsWith("好")', true);
  });

});
