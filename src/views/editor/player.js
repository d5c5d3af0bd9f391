// The editor's player: a <video> without the platform's own controls. It
// reports its position, its duration once known and the end of playback;
// C++ tells it to play, pause, seek and go fullscreen. C++ gives it its file
// only once the waveform is decoded, so a position may come before the file's
// metadata: it is kept until the metadata is read.
function moveTo(player, seconds) {
  if (player.video.readyState === HTMLMediaElement.HAVE_NOTHING) player.startAt = seconds;
  else player.video.currentTime = seconds;
}

function applyData(player, data) {
  const video = player.video;
  const url = (data && data.url) || '';
  if (url !== player.url) {
    player.url = url;
    player.startAt = null;
    video.pause();
    if (url) video.src = url;
    else video.removeAttribute('src');
    video.load();
  }
  video.volume = Math.min(1, Math.max(0, Number(data && data.volume) || 0));
  video.muted = !!(data && data.muted);
}

window.qelvo.defineWidget('editor-player', {
  mount(el, data, send) {
    const video = document.createElement('video');
    video.className = 'ed-video-el';
    video.preload = 'metadata';
    video.playsInline = true;
    el.appendChild(video);
    const report = (detail) => send('editor-player', detail);
    video.addEventListener('timeupdate', () => report({ time: video.currentTime }));
    video.addEventListener('ended', () => report({ time: video.currentTime, ended: true }));
    video.addEventListener('loadedmetadata', () => {
      report({ duration: Number.isFinite(video.duration) ? video.duration : 0 });
      const player = el.__player;
      if (player && player.startAt !== null) {
        video.currentTime = player.startAt;
        player.startAt = null;
      }
    });
    el.__player = { video, url: null, startAt: null };
    applyData(el.__player, data);
  },
  update(el, data) {
    if (el.__player) applyData(el.__player, data);
  },
  call(el, method, args) {
    const player = el.__player;
    if (!player) return;
    const video = player.video;
    if (method === 'play') {
      video.muted = !!args[1];
      moveTo(player, Number(args[0]) || 0);
      video.play().catch(() => {});
    } else if (method === 'pause') {
      video.pause();
    } else if (method === 'seek') {
      moveTo(player, Number(args[0]) || 0);
    } else if (method === 'fullscreen') {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else (el.closest('.ed-player') || el).requestFullscreen().catch(() => {});
    }
  },
  unmount(el) {
    const player = el.__player;
    if (!player) return;
    player.video.pause();
    player.video.removeAttribute('src');
    player.video.load();
    el.__player = undefined;
  },
});
