// Which preview fonts this page really renders: a family is there when text
// set in it measures differently from the same text in the monospace
// fallback. WebKit accepts a family only when fontconfig has it or a
// metric-compatible stand-in, so this answers what the overlay will show.

const PROBE_TEXT = 'QW@Ahjuilgwm169';

function detect(probes) {
  const found = [];
  try {
    const context = document.createElement('canvas').getContext('2d');
    if (!context) return found;
    context.font = '72px monospace';
    const reference = context.measureText(PROBE_TEXT).width;
    for (const { value, probe } of probes) {
      context.font = `72px "${probe}", monospace`;
      if (context.measureText(PROBE_TEXT).width !== reference) found.push(value);
    }
  } catch {
    // What was found so far stands.
  }
  return found;
}

// Fonts do not come and go while the page lives: each list of probes is
// measured once.
const known = new Map();

window.qelvo.defineWidget('editor-fonts', {
  mount(el, data, send) {
    const probes = (data && data.probes) || [];
    const key = JSON.stringify(probes);
    if (known.has(key)) {
      send('fonts', known.get(key));
      return;
    }
    // After the view's first frame: each family looked up takes the page
    // milliseconds, about 0.2 s for the whole list.
    requestAnimationFrame(() => setTimeout(() => {
      if (!el.isConnected) return;
      if (!known.has(key)) known.set(key, detect(probes));
      send('fonts', known.get(key));
    }, 0));
  },
});
