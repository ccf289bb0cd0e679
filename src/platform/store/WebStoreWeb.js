// The browser half of WebStoreWeb.cpp: IDBFS under the store's folder, and the saves that copy
// changed files to IndexedDB. Saves never overlap: one asked for while another runs follows it.
mergeInto(LibraryManager.library, {
  $kezoStore: { running: false, again: false, timer: 0, dirty: false },

  $kezoStoreText__deps: ["malloc"],
  $kezoStoreText: function (text) {
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  // Mounts IDBFS at `dir`, loads what the browser kept, then calls kezo_store_mounted(error or "").
  kezo_store_mount__deps: ["$FS", "$IDBFS", "$kezoStoreText"],
  kezo_store_mount: function (dir) {
    var path = UTF8ToString(dir);
    var done = false;
    function finish(text) {
      if (done) return;
      done = true;
      _kezo_store_mounted(kezoStoreText(text));
    }
    try {
      FS.mkdirTree(path);
      FS.mount(IDBFS, {}, path);
      FS.syncfs(true, function (err) {
        finish(err ? "the browser's storage cannot be read (" + String(err.message || err.errno || err) + ")" : "");
      });
    } catch (e) {
      finish("the browser's storage cannot be mounted (" + String(e && e.message ? e.message : e) + ")");
    }
  },

  // Asks for a save: after the current task (now 0), or at once (now 1). Each save ends in
  // kezo_store_saved(ok, error).
  kezo_store_request_save__deps: ["$FS", "$kezoStore", "$kezoStoreText"],
  kezo_store_request_save: function (now) {
    var s = kezoStore;
    s.dirty = true;
    function run() {
      s.timer = 0;
      if (s.running) {
        s.again = true;
        return;
      }
      if (!s.dirty) return;
      s.dirty = false;
      s.running = true;
      FS.syncfs(false, function (err) {
        s.running = false;
        if (!err) Module.kezoStoreSaves = (Module.kezoStoreSaves || 0) + 1;
        _kezo_store_saved(err ? 0 : 1, kezoStoreText(err ? String(err.message || err.errno || err) : ""));
        if (s.again) {
          s.again = false;
          run();
        }
      });
    }
    if (now) {
      if (s.timer) clearTimeout(s.timer);
      run();
    } else if (s.running) {
      s.again = true;
    } else if (!s.timer) {
      s.timer = setTimeout(run, 0);
    }
  },

  // True when a change waits for its save.
  kezo_store_unsaved__deps: ["$kezoStore"],
  kezo_store_unsaved: function () {
    return kezoStore.dirty || kezoStore.timer ? 1 : 0;
  },
});
