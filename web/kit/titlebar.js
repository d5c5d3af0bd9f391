// The title bar's drag region. Pressing there and moving more than 4 px with
// the button held asks C++ to move the window (starting on the press itself
// would let the window manager's grab swallow the second click of a double
// click); a double click toggles maximise. The buttons are not part of it.

const THRESHOLD = 4;

function inRegion(e) {
  const t = e.target;
  return t.closest && t.closest('[data-drag-region]') && !t.closest('button');
}

window.qelvo.defineWidget('titlebar', {
  mount(el, data, send) {
    let start = null;
    const down = (e) => {
      start = e.button === 0 && inRegion(e) ? { x: e.screenX, y: e.screenY } : null;
      // Keep the moves coming when the pointer leaves the bar quickly.
      if (start) el.setPointerCapture(e.pointerId);
    };
    const move = (e) => {
      if (!start) return;
      if (!(e.buttons & 1)) { start = null; return; }
      if (Math.hypot(e.screenX - start.x, e.screenY - start.y) > THRESHOLD) {
        start = null;
        send('window-drag', {});
      }
    };
    const up = () => { start = null; };
    const dbl = (e) => { if (e.button === 0 && inRegion(e)) send('window-toggle', {}); };
    el.addEventListener('pointerdown', down);
    el.addEventListener('pointermove', move);
    el.addEventListener('pointerup', up);
    el.addEventListener('dblclick', dbl);
    el.__qdrag = () => {
      el.removeEventListener('pointerdown', down);
      el.removeEventListener('pointermove', move);
      el.removeEventListener('pointerup', up);
      el.removeEventListener('dblclick', dbl);
    };
  },
  unmount(el) {
    if (el.__qdrag) el.__qdrag();
    el.__qdrag = undefined;
  },
});
