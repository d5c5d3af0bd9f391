// Pointer glow: a faint highlight that follows the mouse across the glass
// surface under it. Events only record the pointer; one frame callback per
// display frame measures that one surface and writes three custom properties.
(function (global) {
  "use strict";

  var GLOW_SELECTOR = ".panel, .team-card, .av-quick, .auth-card, .ro-bar, .sidebar, .gselect-menu";

  function startPointerGlow() {
    var doc = global.document;
    var current = null;
    var pending = 0;
    var x = 0;
    var y = 0;
    var active = false;
    var passive = { passive: true };

    function surfaceOf(target) {
      // Text nodes and the document itself have no closest().
      return target && typeof target.closest === "function" ? target.closest(GLOW_SELECTOR) : null;
    }

    function update() {
      pending = 0;
      if (!current) return;
      if (!active) {
        current.style.setProperty("--gl", "0");
        return;
      }
      var box = current.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return;
      current.style.setProperty("--gx", ((x - box.left) / box.width * 100).toFixed(2) + "%");
      current.style.setProperty("--gy", ((y - box.top) / box.height * 100).toFixed(2) + "%");
      current.style.setProperty("--gl", "1");
    }

    function requestUpdate() {
      if (!pending) pending = global.requestAnimationFrame(update);
    }

    function onPointer(event) {
      if (event.pointerType === "touch") return;
      var surface = surfaceOf(event.target);
      if (surface !== current) {
        if (current) current.style.setProperty("--gl", "0");
        current = surface;
      }
      x = event.clientX;
      y = event.clientY;
      active = true;
      requestUpdate();
    }

    function onLeave() {
      active = false;
      requestUpdate();
    }

    function onDocumentOut(event) {
      // pointerout bubbles from every element; only leaving the page counts.
      if (!event.relatedTarget) onLeave();
    }

    doc.body.addEventListener("pointermove", onPointer, passive);
    doc.body.addEventListener("pointerdown", onPointer, passive);
    doc.addEventListener("pointerout", onDocumentOut, passive);
    global.addEventListener("blur", onLeave, passive);

    return function stop() {
      doc.body.removeEventListener("pointermove", onPointer, passive);
      doc.body.removeEventListener("pointerdown", onPointer, passive);
      doc.removeEventListener("pointerout", onDocumentOut, passive);
      global.removeEventListener("blur", onLeave, passive);
      if (pending) global.cancelAnimationFrame(pending);
      pending = 0;
      if (current) current.style.setProperty("--gl", "0");
    };
  }

  global.startPointerGlow = startPointerGlow;
  if (typeof module === "object" && module.exports) module.exports = { startPointerGlow: startPointerGlow, GLOW_SELECTOR: GLOW_SELECTOR };
})(typeof window !== "undefined" ? window : globalThis);
