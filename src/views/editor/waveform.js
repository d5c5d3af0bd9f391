// The editor's waveform: a canvas 2400 px wide at its own resolution,
// stretched on screen by the zoom, with the lines drawn over the peaks. The
// peaks arrive once per file; the lines, the selection, the range being drawn
// and the play head arrive as data. While the player plays, the play head is
// read from the player itself on every display frame. Pointer presses, moves
// (at most one per frame) and releases go to C++ as times on the waveform.
const WIDTH = 2400;

function draw(wave) {
  const { canvas, data } = wave;
  const H = canvas.height;
  const D = Number(data.duration) || 0;
  const x = (t) => (D <= 0 ? 0 : Math.min(WIDTH, Math.max(0, (t / D) * WIDTH)));
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, WIDTH, H);
  g.fillStyle = '#DCE6F4';
  g.fillRect(0, H / 2 - 0.5, WIDTH, 1);
  const peaks = wave.peaks;
  const N = peaks.length / 2;
  g.fillStyle = 'rgba(46,125,247,.5)';
  for (let i = 0; i < N; i++) {
    const y = ((1 + peaks[2 * i]) * H) / 2;
    g.fillRect((i / N) * WIDTH, y, WIDTH / N + 1, Math.max(1, ((1 + peaks[2 * i + 1]) * H) / 2 - y));
  }
  (data.lines || []).forEach(([start, end], i) => {
    const sel = i === data.selected;
    const x0 = x(start);
    const x1 = x(end);
    const w = Math.max(2, x1 - x0);
    g.fillStyle = sel ? 'rgba(46,125,247,.32)' : 'rgba(46,125,247,.16)';
    g.fillRect(x0, 8, w, H - 16);
    g.fillStyle = sel ? '#1A5ED4' : '#2E7DF7';
    g.fillRect(x0, 8, w, 4);
    g.fillRect(x0, H - 12, w, 4);
    if (sel) {
      g.fillStyle = '#1FB573';
      g.fillRect(x0 - 2, 0, 4, H);
      g.fillStyle = '#E5484D';
      g.fillRect(x1 - 2, 0, 4, H);
    }
  });
  if (data.pending) {
    const xs = x(data.pending[0]);
    const xe = x(data.pending[1]);
    g.fillStyle = 'rgba(245,166,35,.30)';
    g.fillRect(xs, 8, Math.max(2, xe - xs), H - 16);
    g.fillStyle = '#F5A623';
    g.fillRect(xs, 0, 3, H);
    g.fillRect(xe - 3, 0, 3, H);
  }
  const video = data.playing ? document.querySelector('.ed-player video') : null;
  const head = video ? video.currentTime * 1000 : Number(data.head) || 0;
  g.fillStyle = '#0B3D91';
  g.fillRect(x(head) - 1, 0, 2, H);
}

function frame(wave) {
  wave.frame = 0;
  if (!wave.data.playing) return;
  draw(wave);
  wave.frame = requestAnimationFrame(() => frame(wave));
}

function show(wave) {
  wave.canvas.style.width = `${(Number(wave.data.zoom) || 1) * 100}%`;
  draw(wave);
  if (wave.data.playing && !wave.frame) wave.frame = requestAnimationFrame(() => frame(wave));
}

// The waveform's height follows its box's inner height.
function measure(wave) {
  const box = wave.el.parentElement;
  const h = Math.round(box ? box.clientHeight : 0);
  if (h > 0 && Math.abs(h - wave.canvas.height) > 1) {
    wave.canvas.height = h;
    draw(wave);
  }
}

window.qelvo.defineWidget('editor-wave', {
  mount(el, data, send) {
    const canvas = document.createElement('canvas');
    canvas.width = WIDTH;
    canvas.height = 150;
    canvas.className = 'ed-wave-canvas';
    el.appendChild(canvas);
    const wave = { el, canvas, data: data || {}, peaks: [], frame: 0, held: false, moveAt: null, moveFrame: 0 };
    const timeAt = (e) => {
      const r = canvas.getBoundingClientRect();
      const D = Number(wave.data.duration) || 0;
      return { t: r.width > 0 ? Math.min(D, Math.max(0, ((e.clientX - r.left) / r.width) * D)) : 0, width: r.width };
    };
    const flushMove = () => {
      wave.moveFrame = 0;
      if (wave.moveAt !== null) send('editor-wave', { kind: 'move', t: wave.moveAt });
      wave.moveAt = null;
    };
    canvas.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      canvas.setPointerCapture(e.pointerId);
      wave.held = true;
      const { t, width } = timeAt(e);
      send('editor-wave', { kind: 'down', t, width });
    });
    canvas.addEventListener('pointermove', (e) => {
      if (!wave.held) return;
      wave.moveAt = timeAt(e).t;
      if (!wave.moveFrame) wave.moveFrame = requestAnimationFrame(flushMove);
    });
    const release = (e) => {
      if (!wave.held) return;
      wave.held = false;
      if (wave.moveFrame) cancelAnimationFrame(wave.moveFrame);
      flushMove();
      send('editor-wave', { kind: 'up', t: timeAt(e).t });
    };
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    // Measured once laid out (the observer reports the first size too):
    // measuring now would lay the whole new view out in the middle of the batch.
    wave.resize = new ResizeObserver(() => measure(wave));
    if (el.parentElement) wave.resize.observe(el.parentElement);
    el.__wave = wave;
    show(wave);
    send('editor-wave', { kind: 'ready' });
  },
  update(el, data) {
    const wave = el.__wave;
    if (!wave) return;
    wave.data = data || {};
    show(wave);
  },
  call(el, method, args) {
    const wave = el.__wave;
    if (!wave || method !== 'peaks') return;
    wave.peaks = Array.isArray(args[0]) ? args[0] : [];
    draw(wave);
  },
  unmount(el) {
    const wave = el.__wave;
    if (!wave) return;
    if (wave.frame) cancelAnimationFrame(wave.frame);
    if (wave.moveFrame) cancelAnimationFrame(wave.moveFrame);
    wave.resize.disconnect();
    el.__wave = undefined;
  },
});
