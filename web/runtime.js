// The page side of the UI: applies patch batches from C++, forwards user
// events to C++, keeps controlled fields from clobbering fresh typing, and
// hosts the widgets that must run in the page. It decides nothing itself.
// Wire format: see src/ui/patch_json.cpp.

const SVG = 'http://www.w3.org/2000/svg';
const EVENTS = ['click', 'dblclick', 'input', 'change', 'keydown', 'pointerdown', 'pointermove', 'pointerup',
  'pointercancel', 'dragenter', 'dragleave', 'dragover', 'drop', 'focusin', 'focusout', 'compositionstart',
  'compositionend'];
const CONTROLS = 'input,textarea,select,button,label,[contenteditable]';

const bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qelvo;
const session = (crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2));
const container = document.getElementById('root');
const nodes = new Map([[1, container]]);
container.__q = 1;
const held = new Map();
const widgets = new Map();
// Lazy elements whose contents C++ has not sent yet, and those of them asked
// for. A frame is reported painted only once every asked-for block is in.
const placeholders = new Set();
const asked = new Set();
let placeholdersAdded = false;
let expected = 1;
let paintPending = false;
let lastApplied = 0;

function post(message) {
  if (bridge) bridge.postMessage(JSON.stringify(message));
}

// ---- patch application -------------------------------------------------

function create(json, ids, parentNs) {
  let node;
  if (typeof json === 'string') {
    node = document.createTextNode(json);
  } else {
    const tag = json[0];
    const ns = tag === 'svg' || (parentNs === SVG && tag !== 'foreignObject') ? SVG : null;
    node = ns ? document.createElementNS(SVG, tag) : document.createElement(tag);
    const attrs = json[1];
    for (let i = 0; i < attrs.length; i += 2) node.setAttribute(attrs[i], attrs[i + 1]);
    node.__q = ids.next++;
    nodes.set(node.__q, node);
    const childNs = ns && tag !== 'foreignObject' ? ns : null;
    if (json[2] === null) {
      placeholders.add(node);
      placeholdersAdded = true;
    } else {
      for (const child of json[2]) node.appendChild(create(child, ids, childNs));
    }
    if (json.length > 3 && json[3] !== null) setValue(node, json[3]);
    if (json.length > 4) node.__qwd = json[4];
    return node;
  }
  node.__q = ids.next++;
  nodes.set(node.__q, node);
  return node;
}

function node(id) { return nodes.get(id); }

function askFor(el) {
  if (!placeholders.has(el) || asked.has(el)) return;
  asked.add(el);
  post({ type: 'reveal', id: el.__q });
}

function settle(el) {
  placeholders.delete(el);
  asked.delete(el);
  lazyObserver.unobserve(el);
}

const lazyObserver = new IntersectionObserver((entries) => {
  for (const e of entries) if (e.isIntersecting) askFor(e.target);
}, { rootMargin: '800px 0px' });

// Lazy elements already near the screen are asked for at once, so the frame
// that reports the first paint shows their contents.
function askForVisible() {
  placeholdersAdded = false;
  const margin = window.innerHeight;
  for (const el of placeholders) {
    if (!el.isConnected || asked.has(el)) continue;
    lazyObserver.observe(el);
    const box = el.getBoundingClientRect();
    if (box.bottom >= -margin && box.top <= window.innerHeight + margin && box.width > 0) askFor(el);
  }
}

function forget(node) {
  if (node.nodeType === 1) {
    for (const el of node.querySelectorAll('[data-widget]')) unmountWidget(el);
    if (node.hasAttribute('data-widget')) unmountWidget(node);
  }
  const walker = document.createTreeWalker(node, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let n = walker.currentNode; n; n = walker.nextNode()) {
    nodes.delete(n.__q);
    if (placeholders.has(n)) settle(n);
  }
}

function mountWidgets(node) {
  if (node.nodeType !== 1) return;
  if (node.hasAttribute('data-widget')) mountWidget(node);
  for (const el of node.querySelectorAll('[data-widget]')) mountWidget(el);
}

// Moving a node out and back in blurs what it holds: give focus and caret back.
function placeKeepingFocus(parent, node, before) {
  const active = document.activeElement;
  const holds = active && active !== document.body && node.contains(active);
  const sel = holds && 'selectionStart' in active ? [active.selectionStart, active.selectionEnd, active.selectionDirection] : null;
  parent.insertBefore(node, before);
  if (holds && document.activeElement !== active) {
    active.focus({ preventScroll: true });
    if (sel && sel[0] !== null) try { active.setSelectionRange(sel[0], sel[1], sel[2]); } catch (e) { /* type without a caret */ }
  }
}

function composing(el) { return el.__qcomposing === true; }

function setValue(el, value) {
  if (el.type === 'checkbox' || el.type === 'radio') {
    el.checked = value === '1';
    return;
  }
  if (el.value === value) return;
  const focused = document.activeElement === el;
  let start = null, end = null;
  try { start = el.selectionStart; end = el.selectionEnd; } catch (e) { /* no caret on this type */ }
  el.value = value;
  if (focused && start !== null) {
    const len = el.value.length;
    try { el.setSelectionRange(Math.min(start, len), Math.min(end, len)); } catch (e) { /* no caret */ }
  }
}

function applyOps(ops) {
  for (const op of ops) {
    switch (op[0]) {
      case 'i': {
        const parent = node(op[1]);
        const created = create(op[4], { next: op[3] }, parent.namespaceURI === SVG ? SVG : null);
        parent.insertBefore(created, op[2] ? node(op[2]) : null);
        mountWidgets(created);
        break;
      }
      case 'm':
        placeKeepingFocus(node(op[2]), node(op[1]), op[3] ? node(op[3]) : null);
        break;
      case 'r': {
        const gone = node(op[1]);
        forget(gone);
        gone.remove();
        break;
      }
      case 'a': {
        const el = node(op[1]);
        if (op[2] === 'data-widget') unmountWidget(el);
        el.setAttribute(op[2], op[3]);
        if (op[2] === 'data-widget') mountWidget(el);
        break;
      }
      case 'd': {
        const el = node(op[1]);
        if (op[2] === 'data-widget') { unmountWidget(el); el.__qwd = undefined; }
        el.removeAttribute(op[2]);
        break;
      }
      case 't':
        node(op[1]).data = op[2];
        break;
      case 'e': {
        const el = node(op[1]);
        if (el) settle(el);
        break;
      }
      case 'w': {
        const el = node(op[1]);
        el.__qwd = op[2];
        const w = el.__qwidget;
        if (w && w.update) w.update(el, op[2]);
        break;
      }
      default:
        throw new Error('unknown patch op ' + op[0]);
    }
  }
}

function applyValues(values) {
  for (const [id, value, seq] of values) {
    const el = node(id);
    // Typing newer than what C++ has seen wins; a composition is never interrupted.
    if (!el || (el.__qseq || 0) > seq || composing(el)) continue;
    setValue(el, value);
  }
}

// Scrolls a band of an element's content (`top` px from its content's top,
// `height` px high) into view only as far as needed, in the element itself
// when it scrolls and in every scrolling box around it: a place in a long
// list whose rows are not built yet.
function scrollBandIntoView(el, band) {
  const height = Number(band.height) || 0;
  let top = el.getBoundingClientRect().top + el.clientTop + parseFloat(getComputedStyle(el).paddingTop)
    - el.scrollTop + (Number(band.top) || 0);
  for (let box = el; box; box = box.parentElement) {
    const page = box === document.scrollingElement;
    if (!page && !/(auto|scroll|overlay)/.test(getComputedStyle(box).overflowY)) continue;
    const view = page ? { top: 0, height: window.innerHeight } : { top: box.getBoundingClientRect().top + box.clientTop, height: box.clientHeight };
    let delta = 0;
    if (top < view.top) delta = top - view.top;
    else if (top + height > view.top + view.height) delta = Math.min(top - view.top, top + height - view.top - view.height);
    if (!delta) continue;
    const before = box.scrollTop;
    box.scrollTop = before + delta;
    top -= box.scrollTop - before;
  }
}

function applyCalls(calls) {
  for (const [id, method, args] of calls) {
    const el = node(id);
    if (!el) continue;
    if (method === 'focus') el.focus({ preventScroll: !!(args && args[0]) });
    else if (method === 'blur') el.blur();
    else if (method === 'select' && el.select) el.select();
    else if (method === 'scrollIntoView' && args && args[1]) scrollBandIntoView(el, args[1]);
    else if (method === 'scrollIntoView') el.scrollIntoView(args && args[0] !== undefined ? args[0] : { block: 'nearest' });
    else if (el.__qwidget && el.__qwidget.call) el.__qwidget.call(el, method, args);
  }
}

function applyBatch(batch) {
  if (batch.reset) {
    forget(container);
    container.replaceChildren();
    nodes.clear();
    placeholders.clear();
    asked.clear();
    lazyObserver.disconnect();
    nodes.set(1, container);
  }
  applyOps(batch.ops);
  applyValues(batch.values);
  applyCalls(batch.calls);
  if (placeholdersAdded) askForVisible();
  lastApplied = batch.b;
  if (!paintPending && asked.size === 0) {
    paintPending = true;
    // A timer set in a frame callback runs once that frame is on screen.
    requestAnimationFrame(() => setTimeout(() => {
      paintPending = false;
      post({ type: 'painted', batch: lastApplied });
    }, 0));
  }
}

// Batches are applied strictly in order; a batch from an earlier load of the
// page carries another session and is ignored.
function apply(batch) {
  if (batch.s !== session || batch.b < expected) return;
  held.set(batch.b, batch);
  while (held.has(expected)) {
    const next = held.get(expected);
    held.delete(expected);
    expected++;
    try {
      applyBatch(next);
    } catch (e) {
      console.error('[QELVO] patch failed:', e);
    }
  }
}

// ---- widgets ------------------------------------------------------------

function mountWidget(el) {
  const impl = widgets.get(el.getAttribute('data-widget'));
  if (!impl || el.__qwidget) return;
  el.__qwidget = impl;
  const send = (type, detail) => post({ type, id: el.__q, detail });
  if (impl.mount) impl.mount(el, el.__qwd, send);
}

function unmountWidget(el) {
  const impl = el.__qwidget;
  if (!impl) return;
  el.__qwidget = undefined;
  if (impl.unmount) impl.unmount(el);
}

// impl: { mount(el, data, send), update(el, data), call(el, method, args), unmount(el) }
function defineWidget(name, impl) {
  widgets.set(name, impl);
  for (const el of document.querySelectorAll('[data-widget]'))
    if (el.getAttribute('data-widget') === name) mountWidget(el);
}

// ---- events -------------------------------------------------------------

function handles(el, type) {
  const on = el.getAttribute('data-on');
  return on !== null && (' ' + on + ' ').includes(' ' + type + ' ');
}

function handlerOf(target, type) {
  for (let n = target; n && n !== document; n = n.parentNode)
    if (n.nodeType === 1 && n.__q && handles(n, type)) return n;
  if (type !== 'keydown') return null;
  // Key presses on the page itself go to the innermost element that hears
  // the page's keys, else to the view's root.
  const listeners = document.querySelectorAll('[data-page-keys]');
  const listener = listeners[listeners.length - 1];
  if (listener && listener.__q && handles(listener, type)) return listener;
  const root = container.firstElementChild;
  return root && handles(root, type) ? root : null;
}

function keyName(e) {
  return (e.ctrlKey ? 'Ctrl+' : '') + (e.shiftKey ? 'Shift+' : '') + (e.altKey ? 'Alt+' : '') + (e.metaKey ? 'Meta+' : '') + e.key;
}

function fieldValue(el) {
  return el.type === 'checkbox' || el.type === 'radio' ? (el.checked ? '1' : '0') : el.value;
}

function sendInput(el, type) {
  el.__qseq = (el.__qseq || 0) + 1;
  post({ type, id: el.__q, value: fieldValue(el), seq: el.__qseq });
}

function onEvent(e) {
  const type = e.type;
  if (type === 'compositionstart') { e.target.__qcomposing = true; return; }
  if (type === 'compositionend') {
    const el = e.target;
    el.__qcomposing = false;
    if (el.__q && handles(el, 'input')) sendInput(el, 'input');
    return;
  }
  if (type === 'input' || type === 'change') {
    // Fields report their own input; the value lives on the field.
    const el = e.target;
    if (!el.__q || !handles(el, type) || (type === 'input' && (e.isComposing || composing(el)))) return;
    sendInput(el, type);
    return;
  }
  const dragType = type === 'dragover' ? 'drop' : type;
  const el = handlerOf(e.target, dragType);
  if (!el) return;
  if (type === 'dragover') { e.preventDefault(); return; }
  const message = { type, id: el.__q };
  const control = e.target.closest ? e.target.closest(CONTROLS) : null;
  message.inControl = !!control && control !== el && el.contains(control);
  message.targetTag = e.target.nodeType === 1 ? e.target.tagName.toLowerCase() : '';
  if (type === 'keydown') {
    const key = keyName(e);
    Object.assign(message, { key: e.key, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey, meta: e.metaKey });
    const prevent = el.getAttribute('data-pk');
    const editable = e.target !== el && e.target.closest && e.target.closest('input,textarea,select,[contenteditable]');
    if (prevent && !editable && JSON.parse(prevent).includes(key)) e.preventDefault();
  } else if (type.startsWith('pointer') || type === 'click' || type === 'dblclick' || type === 'drop') {
    const box = el.getBoundingClientRect();
    Object.assign(message, {
      x: e.clientX - box.left, y: e.clientY - box.top, width: box.width, height: box.height,
      button: e.button || 0, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey, meta: e.metaKey,
    });
    if (type === 'pointerdown' && el.hasAttribute('data-capture')) el.setPointerCapture(e.pointerId);
    if (type === 'drop' || (type === 'click' && el.tagName === 'A')) e.preventDefault();
  }
  post(message);
}

for (const type of EVENTS) document.addEventListener(type, onEvent, true);

// Asks C++ a question and resolves with its answer (JSON values both ways).
async function ask(question) {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qelvoAsk;
  if (!handler) throw new Error('no desktop bridge');
  return JSON.parse(await handler.postMessage(JSON.stringify(question)));
}

window.qelvo = { apply, applyJson: (text) => apply(JSON.parse(text)), ask, defineWidget };
post({ type: 'ready', session });
