// Another window's keystrokes to the frames painted with them in this one.
// `watchLine` hooks this page's batches (as keystroke_timing.mjs does for the
// typing page): after each batch it reads the text box of line `n`, and when
// that shows more of the typed characters than before, the first frame
// painted after the batch (requestAnimationFrame, then a task) is the frame of
// each character newly shown. Both pages stamp on the system clock
// (timeOrigin + now), so `remoteLines` subtracts the typing page's input
// event times from this page's frame times directly.
import { fmt, mean, median } from './keystroke_timing.mjs';

const hook = `const [n, base, typed] = arguments;
  const clock = () => performance.timeOrigin + performance.now();
  const shownBy = window.__remoteShown = [];
  const batches = window.__remoteBatches = [];
  const field = () => document.evaluate('//div[contains(@class,"line-row")][span[@class="c-num"]="' + n + '"]//textarea',
    document, null, 9, null).singleNodeValue;
  qelvo.applyJson = (text) => {
    const arrived = clock();
    const batch = JSON.parse(text);
    qelvo.apply(batch);
    const applied = clock();
    const value = field()?.value ?? '';
    const extra = value.startsWith(base) ? value.slice(base.length) : '';
    const count = typed.startsWith(extra) ? extra.length : 0;
    if (count <= shownBy.length) return;
    const b = { arrived, applied, trace: batch.trace || null, raf: null, painted: null };
    batches.push(b);
    while (shownBy.length < count) shownBy.push(batches.length - 1);
    requestAnimationFrame(() => { b.raf = clock(); setTimeout(() => { b.painted = clock(); }, 0); });
  };`;

// Starts watching line `n` of the page of driver `d`, whose text is `base`
// and to which `typed` is about to be added.
export const watchLine = (d, n, base, typed) => d.executeScript(hook, n, base, typed);

// Steps from a typed key to the other window's frame, on one clock. The
// typing program's stamps come from its own batch for the key (keystroke_timing.mjs),
// the watching program's from the batch that showed it (µs: [first event
// received, last received, flush began, handled, rendered, diffed, serialised]).
const stepNames = ['A: input → its program has handled it', 'A handled → B begins its batch (send, server, pull)',
  'B: batch begun → serialised', 'B: program → page', 'B: parse and apply', 'B: wait for frame', 'B: style+layout+paint'];

function stepsOf(key, b) {
  if (!b.trace || !key.steps) return null;
  const t = b.trace.map((x) => x / 1000);
  const handled = key.at + key.steps.ms[0] + key.steps.ms[1] + key.steps.ms[2];
  return [handled - key.at, t[2] - handled, t[6] - t[2], b.arrived - t[6], b.applied - b.arrived, b.raf - b.applied,
    b.painted - b.raf];
}

// Waits up to `timeout` ms for this page to show every key of `keys` (the
// typing page's input events, from typeTimed); returns { latencies (ms, one per
// key shown), steps (a printable breakdown) }.
export async function remoteLines(d, keys, timeout) {
  await d.wait(async () => d.executeScript('return window.__remoteShown.length >= arguments[0] '
    + '&& window.__remoteBatches.every((b) => b.painted !== null)', keys.length), timeout).catch(() => {});
  const [shownBy, batches] = await d.executeScript('return [window.__remoteShown, window.__remoteBatches]');
  const shown = keys.slice(0, shownBy.length).map((k, i) => ({ key: k, batch: batches[shownBy[i]] }))
    .filter((x) => x.batch.painted !== null);
  const latencies = shown.map((x) => x.batch.painted - x.key.at);
  const traced = shown.map((x) => stepsOf(x.key, x.batch)).filter((s) => s);
  const lines = traced.length ? stepNames.map((name, i) => {
    const xs = traced.map((s) => s[i]);
    return `  ${name.padEnd(52)} median ${fmt(median(xs)).padStart(6)} ms  mean ${fmt(mean(xs)).padStart(6)} ms`;
  }) : ['  (no trace: run the programs with --trace-batches)'];
  lines.push(`  B's batches showing typed keys: ${batches.length} for ${shownBy.length} keys; the slowest keys (number: ms): `
    + latencies.map((ms, i) => [i + 1, ms]).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([i, ms]) => `${i}: ${fmt(ms)}`).join(', '));
  return { latencies, steps: lines.join('\n') };
}
