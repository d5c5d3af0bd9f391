// The editor's layout switch: the video and side regions glide from where
// they were to where the new layout puts them. Their rectangles are taken
// when a layout button is clicked, before C++ hears of it, and compared with
// the new ones on the second frame after the new layout arrives.

const DURATION = 440;
const EASING = 'cubic-bezier(.22,1,.36,1)';
const REGIONS = ['.ed-video', '.ed-side'];

function rects(el) {
  return REGIONS.map((selector) => {
    const region = el.querySelector(selector);
    if (!region) return null;
    const r = region.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
}

function animate(el, before) {
  const after = rects(el);
  REGIONS.forEach((selector, i) => {
    const region = el.querySelector(selector);
    const o = before[i];
    const n = after[i];
    if (!region || !o || !n) return;
    const dx = o.left - n.left;
    const dy = o.top - n.top;
    const sx = n.width ? o.width / n.width : 1;
    const sy = n.height ? o.height / n.height : 1;
    if (Math.abs(dx) < 1 && Math.abs(dy) < 1 && Math.abs(sx - 1) < 0.02 && Math.abs(sy - 1) < 0.02) return;
    region.animate([
      { transform: `translate(${dx}px, ${dy}px) scale(${sx}, ${sy})`, transformOrigin: 'top left' },
      { transform: 'none', transformOrigin: 'top left' },
    ], { duration: DURATION, easing: EASING });
  });
}

window.qelvo.defineWidget('editor-flip', {
  mount(el, data) {
    const flip = { layout: data && data.layout, before: null };
    flip.onClick = (e) => {
      const button = e.target.closest && e.target.closest('[data-layout]');
      if (!button || !el.contains(button) || button.disabled) return;
      if (button.getAttribute('data-layout') !== flip.layout) flip.before = rects(el);
    };
    el.addEventListener('click', flip.onClick, true);
    el.__flip = flip;
  },
  update(el, data) {
    const flip = el.__flip;
    const layout = data && data.layout;
    if (!flip || layout === flip.layout) return;
    flip.layout = layout;
    const before = flip.before;
    flip.before = null;
    if (before) requestAnimationFrame(() => requestAnimationFrame(() => animate(el, before)));
  },
  unmount(el) {
    if (el.__flip) el.removeEventListener('click', el.__flip.onClick, true);
    el.__flip = undefined;
  },
});
