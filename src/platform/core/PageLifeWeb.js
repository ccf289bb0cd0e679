// The browser half of PageLifeWeb.cpp: Emscripten's OpenAL plays through Web Audio contexts,
// which a browser keeps suspended until the user has touched the page (touchstart is no such
// gesture on every browser; touchend, a click and a key are), and which keep playing in a hidden
// tab unless suspended.
mergeInto(LibraryManager.library, {
  // Resumes (1) or suspends (0) every OpenAL context's audio.
  kezo_audio_contexts: function (run) {
    if (typeof AL === "undefined" || !AL.contexts) return;
    for (var id in AL.contexts) {
      var context = AL.contexts[id];
      if (!context || !context.audioCtx) continue;
      if (run && context.audioCtx.state === "suspended") context.audioCtx.resume();
      if (!run && context.audioCtx.state === "running") context.audioCtx.suspend();
    }
  },

  // Calls kezo_audio_gesture on every user gesture of a shown page, and kezo_page_leaving when the
  // page is closed or left (the last moment to save).
  kezo_watch_page: function () {
    function gesture() {
      if (document.visibilityState !== "hidden") _kezo_audio_gesture();
    }
    ["touchend", "mouseup", "keydown", "click"].forEach(function (type) {
      document.addEventListener(type, gesture, { capture: true, passive: true });
    });
    window.addEventListener("pagehide", function () {
      _kezo_page_leaving();
    });
  },
});
