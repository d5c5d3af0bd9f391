// Keystroke to painted frame, timed in the page: `typeTimed` types `count`
// keys into the focused field, one every 40 ms plus the driver's round trip. Every input event is timed to the first frame painted
// after a batch that returns the field's value at or past that input's
// number (the runtime returns the value with the last input number it has
// seen), so a keystroke overtaken by the next is timed to the frame showing both.
// Each input is also timed to the first frame the engine paints after it on
// its own (what the engine-alone floor measures: the typed text is in it, as
// the page keeps what is typed), with a check that the program's batch (the
// row's derived parts) is painted in that frame or the next one, and, when
// the program runs
// with --trace-batches, split into the steps of its round trip on one clock
// (the system clock: the page's timeOrigin plus now, the program's stamps).
// Also the summaries the window benches print.
import { loadavg } from 'node:os';

export const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
export const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
export const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
export const fmt = (x) => x.toFixed(1);
// The load averages over 1, 5 and 15 minutes.
export const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');

const timeKeystrokes = `
  const box = document.activeElement;
  const clock = () => performance.timeOrigin + performance.now();
  const keys = window.__benchKeys = [];
  const batches = window.__benchBatches = [];
  // Callbacks of one frame share its time stamp, which tells frames apart.
  const frame = (then) => requestAnimationFrame((stamp) => { const raf = clock(); setTimeout(() => then(raf, clock(), stamp), 0); });
  // On window, bubbling: after the runtime has numbered the input.
  window.addEventListener('input', (e) => {
    if (e.target !== box) return;
    const k = { seq: box.__qseq, at: clock(), painted: null, own: null, ownRaf: null, task: null, nextFrame: null };
    keys.push(k);
    setTimeout(() => { k.task = clock() - k.at; }, 0);
    requestAnimationFrame(() => requestAnimationFrame((stamp) => { k.nextFrame = stamp; }));
    frame((raf, painted) => { k.ownRaf = raf - k.at; k.own = painted - k.at; });
  });
  qelvo.applyJson = (text) => {
    const arrived = clock();
    const batch = JSON.parse(text);
    qelvo.apply(batch);
    const mine = (batch.values || []).find(([id]) => id === box.__q);
    const b = { arrived, applied: clock(), trace: batch.trace || null, seq: mine ? mine[2] : null,
      ops: batch.ops.length, bytes: text.length, raf: null, painted: null, frame: null };
    batches.push(b);
    const shown = mine ? keys.filter((k) => k.painted === null && !k.waiting && k.seq <= mine[2]) : [];
    for (const k of shown) { k.waiting = true; k.batch = batches.length - 1; }
    // The same frame test as the runtime's paint report.
    frame((raf, painted, stamp) => {
      b.raf = raf;
      b.painted = painted;
      b.frame = stamp;
      for (const k of shown) k.painted = painted - k.at;
    });
  };
`;

// Returns each input event's { seq, at, painted, own, steps } (painted null
// when no frame showed it; steps, the round trip's parts, when traced).
export async function typeTimed(driver, count) {
  await driver.executeScript(timeKeystrokes);
  const box = await driver.switchTo().activeElement();
  for (let i = 0; i < count; i++) {
    await box.sendKeys(i % 2 ? '啊' : 'a');
    await driver.sleep(40);
  }
  await driver.wait(async () => driver.executeScript('return window.__benchKeys.every((k) => k.painted !== null)'), 10000)
    .catch(() => {});
  const [keys, batches] = await driver.executeScript('return [window.__benchKeys, window.__benchBatches]');
  for (const k of keys) {
    k.steps = k.batch === undefined ? null : stepsOf(k, batches[k.batch], batches);
    if (k.batch !== undefined && batches[k.batch].raf !== null) k.batchFrame = batches[k.batch].frame;
  }
  return keys;
}

// The steps of one keystroke's round trip, in ms. Program stamps (µs):
// [first event received, last received, flush began, handled, rendered, diffed, serialised].
export const stepNames = ['page→program', 'queued', 'handlers', 'render', 'diff', 'serialise', 'program→page',
  'parse+apply', 'wait for frame', 'style+layout+paint'];
function stepsOf(k, b, batches) {
  if (!b.trace || b.painted === null) return null;
  const t = b.trace.map((x) => x / 1000);
  const before = batches.filter((x) => x.arrived > k.at && x.arrived < b.arrived).length;
  return { before, ms: [t[1] - k.at, t[2] - t[1], t[3] - t[2], t[4] - t[3], t[5] - t[4], t[6] - t[5], b.arrived - t[6],
    b.applied - b.arrived, b.raf - b.applied, b.painted - b.raf] };
}

// The input events whose batch was painted in the input's own frame or the
// frame after it (derived parts at most a frame behind the typed text).
export function derivedInTime(keys) {
  const timed = keys.filter((k) => k.nextFrame !== null && k.batchFrame !== undefined);
  return { n: timed.length, inTime: timed.filter((k) => k.batchFrame <= k.nextFrame).length };
}

// One line per step: median and mean over the keystrokes that have steps.
export function breakdown(keys) {
  const traced = keys.filter((k) => k.steps);
  if (!traced.length) return '  (no trace: run the program with --trace-batches)';
  const lines = stepNames.map((name, i) => {
    const xs = traced.map((k) => k.steps.ms[i]);
    return `  ${name.padEnd(20)} median ${fmt(median(xs)).padStart(6)} ms  mean ${fmt(mean(xs)).padStart(6)} ms`;
  });
  const total = traced.map((k) => k.painted);
  const own = keys.filter((k) => k.own !== null).map((k) => k.own);
  const extra = traced.map((k) => k.steps.before);
  lines.push(`  ${'total'.padEnd(20)} median ${fmt(median(total)).padStart(6)} ms  mean ${fmt(mean(total)).padStart(6)} ms`);
  const ownRaf = keys.filter((k) => k.own !== null).map((k) => k.ownRaf);
  const task = keys.filter((k) => k.task !== null).map((k) => k.task);
  lines.push(`  after the input: next task median ${fmt(median(task))} ms, next frame's callbacks ${fmt(median(ownRaf))} ms`);
  lines.push(`  engine's own frame after the input: median ${fmt(median(own))} ms, p95 ${fmt(percentile(own, 0.95))} ms; `
    + `batches arriving between an input and its own: mean ${fmt(mean(extra))} (n=${traced.length})`);
  return lines.join('\n');
}
