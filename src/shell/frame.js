// The frame's page side: the crash card's entry in the page console, and the
// theme's pointer glow, started once for the window's life.
import '../glow.js';

window.qelvo.defineWidget('crashlog', {
  mount(el, data) {
    console.error(data.text);
  },
});

let glowStarted = false;
window.qelvo.defineWidget('glow', {
  mount() {
    if (glowStarted || typeof window.startPointerGlow !== 'function') return;
    glowStarted = true;
    window.startPointerGlow();
  },
});
