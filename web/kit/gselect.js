// GlassSelect's menu. The trigger is drawn by C++; this widget opens the
// menu at the top level of the page, places it beside the control (upward
// when there is more room above), keeps it there while anything scrolls or
// the window resizes, and reports the pressed option as a "choose" event.
// The value itself stays with C++.

const ROW = 34;          // height of one option row
const MIN_WIDTH = 120;
const MAX_HEIGHT = 280;
const EDGE = 8;          // distance kept from the window's edges
const GAP = 4;           // between the control and its menu

function wide(code) {
  return (code >= 0x2e80 && code <= 0x9fff) || (code >= 0xf000 && code <= 0xffef) || (code >= 0x3000 && code <= 0x303f);
}

// Width a label needs, estimated without measuring: CJK characters are wide.
export function labelWidth(label) {
  let width = 36;
  for (const ch of label) width += wide(ch.codePointAt(0)) ? 13 : 7.5;
  return width;
}

export function estimatedHeight(count) {
  return Math.min(MAX_HEIGHT, Math.max(120, count * ROW + 10));
}

// box: the control's rectangle in window coordinates; view: the window's
// inner size. Gives the menu's left, top, width and whether it opens upward.
export function menuPlacement(box, view, labels) {
  const height = estimatedHeight(labels.length);
  const below = view.height - box.bottom - EDGE;
  const above = box.top - EDGE;
  const up = below < height && above > below;
  const top = up ? Math.max(EDGE, box.top - height - GAP) : box.bottom + GAP;
  const width = Math.max(box.width, MIN_WIDTH, ...labels.map(labelWidth));
  const left = Math.min(view.width - width - EDGE, Math.max(EDGE, box.left));
  return { left, top, width, up };
}

const open = new Map();  // control element -> its menu

function place(el, menu) {
  const p = menuPlacement(el.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight },
    el.__qwd.options.map((o) => o.label));
  menu.classList.toggle('up', p.up);
  menu.style.left = p.left + 'px';
  menu.style.top = p.top + 'px';
  menu.style.width = p.width + 'px';
}

function fill(el, menu) {
  const { options, value } = el.__qwd;
  menu.replaceChildren();
  if (options.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'gselect-empty';
    empty.textContent = '无选项';
    menu.appendChild(empty);
    return;
  }
  for (const o of options) {
    const item = document.createElement('button');
    item.type = 'button';
    item.className = 'gselect-option';
    item.setAttribute('role', 'option');
    const selected = o.value === value;
    item.setAttribute('aria-selected', String(selected));
    const label = document.createElement('span');
    label.textContent = o.label;
    item.appendChild(label);
    if (selected) {
      item.classList.add('selected');
      const check = document.createElement('span');
      check.className = 'gselect-check';
      check.setAttribute('aria-hidden', 'true');
      check.textContent = '✓';
      item.appendChild(check);
    }
    item.addEventListener('click', () => {
      close(el);
      el.__gsend('choose', { value: o.value });
    });
    menu.appendChild(item);
  }
}

function markOpen(el, isOpen) {
  el.classList.toggle('open', isOpen);
  const trigger = el.querySelector('.gselect-trigger');
  if (trigger) trigger.setAttribute('aria-expanded', String(isOpen));
}

function onPointerDown(e) {
  for (const [el, menu] of open)
    if (!el.contains(e.target) && !menu.contains(e.target)) close(el);
}

function onKeyDown(e) {
  if (e.key === 'Escape') for (const el of [...open.keys()]) close(el);
}

function onMove(e) {
  for (const [el, menu] of open) if (e.target !== menu) place(el, menu);
}

function listen(on) {
  const method = on ? 'addEventListener' : 'removeEventListener';
  document[method]('pointerdown', onPointerDown, true);
  document[method]('keydown', onKeyDown, true);
  document[method]('scroll', onMove, true);
  window[method]('resize', onMove);
}

function openMenu(el) {
  const menu = document.createElement('div');
  menu.className = 'gselect-menu';
  menu.setAttribute('role', 'listbox');
  fill(el, menu);
  document.body.appendChild(menu);
  place(el, menu);
  if (open.size === 0) listen(true);
  open.set(el, menu);
  markOpen(el, true);
}

function close(el) {
  const menu = open.get(el);
  if (!menu) return;
  open.delete(el);
  menu.remove();
  markOpen(el, false);
  if (open.size === 0) listen(false);
}

function onTrigger(e) {
  const el = e.currentTarget;
  if (!e.target.closest('.gselect-trigger') || el.__qwd.disabled) return;
  if (open.has(el)) close(el);
  else openMenu(el);
}

window.qelvo.defineWidget('gselect', {
  mount(el, data, send) {
    el.__gsend = send;
    el.addEventListener('click', onTrigger);
  },
  update(el) {
    const menu = open.get(el);
    if (!menu) return;
    if (el.__qwd.disabled) { close(el); return; }
    // C++ rewrote the class list: keep the open look.
    markOpen(el, true);
    fill(el, menu);
    place(el, menu);
  },
  unmount(el) {
    close(el);
    el.removeEventListener('click', onTrigger);
  },
});

window.qelvoKit = Object.assign(window.qelvoKit || {}, { menuPlacement });
