// Keystroke to painted frame, timed in the page: `typeTimed` types `count`
// keys into the focused field, one every 40 ms plus the driver's round trip. Every input event is timed to the first frame painted
// after a batch that returns the field's value at or past that input's
// number (the runtime returns the value with the last input number it has
// seen), so a keystroke overtaken by the next is timed to the frame showing both.
// Also the summaries the window benches print.
import { loadavg } from 'node:os';

export const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
export const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
export const fmt = (x) => x.toFixed(1);
// The load averages over 1, 5 and 15 minutes.
export const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');

const timeKeystrokes = `
  const box = document.activeElement;
  const keys = window.__benchKeys = [];
  // On window, bubbling: after the runtime has numbered the input.
  window.addEventListener('input', (e) => {
    if (e.target === box) keys.push({ seq: box.__qseq, at: performance.now(), painted: null });
  });
  qelvo.applyJson = (text) => {
    const batch = JSON.parse(text);
    qelvo.apply(batch);
    const mine = (batch.values || []).find(([id]) => id === box.__q);
    if (!mine) return;
    const shown = keys.filter((k) => k.painted === null && !k.waiting && k.seq <= mine[2]);
    for (const k of shown) k.waiting = true;
    // The same frame test as the runtime's paint report.
    requestAnimationFrame(() => setTimeout(() => {
      const now = performance.now();
      for (const k of shown) k.painted = now - k.at;
    }, 0));
  };
`;

// Returns each input event's { seq, at, painted } (painted null when no frame showed it).
export async function typeTimed(driver, count) {
  await driver.executeScript(timeKeystrokes);
  const box = await driver.switchTo().activeElement();
  for (let i = 0; i < count; i++) {
    await box.sendKeys(i % 2 ? '啊' : 'a');
    await driver.sleep(40);
  }
  await driver.wait(async () => driver.executeScript('return window.__benchKeys.every((k) => k.painted !== null)'), 10000)
    .catch(() => {});
  return driver.executeScript('return window.__benchKeys');
}
