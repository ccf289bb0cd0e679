// The browser half of the web program (main.cpp): the page's address and the page's hooks.
mergeInto(LibraryManager.library, {
  // The page's query string as "key\nvalue\n" pairs in a malloc'd string.
  kezo_page_query__deps: ["malloc"],
  kezo_page_query: function () {
    var text = "";
    new URLSearchParams(window.location.search).forEach(function (value, key) {
      text += key.split("\n").join(" ") + "\n" + value.split("\n").join(" ") + "\n";
    });
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  // 1 when the device is played by touch (a phone or tablet): a coarse pointer and no fine one.
  kezo_page_touch_primary: function () {
    var coarse = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
    var fine = window.matchMedia && window.matchMedia("(any-pointer: fine)").matches;
    return coarse && !fine ? 1 : 0;
  },

  // Tells the page the run's state: "running", "ended" or "failed", with the exit code.
  kezo_page_status: function (code, text) {
    if (Module.onKezoStatus) Module.onKezoStatus(code, UTF8ToString(text));
  },

  // Tells the page a frame was run and how long it took (milliseconds).
  kezo_page_frame: function (ms) {
    if (Module.onKezoFrame) Module.onKezoFrame(ms);
  },
});
