// The browser half of HttpDownloadWeb.cpp: one fetch() per download, an AbortController for the
// time-out and for an owner that goes away, the body counted against the cap while it streams.
mergeInto(LibraryManager.library, {
  $kezoNet: { fetches: {} },

  // "scheme\nhost" of `url` as the browser's URL parser reads it, in a malloc'd string; 0 when it
  // is no absolute URL.
  kezo_parse_url__deps: ["malloc"],
  kezo_parse_url: function (url) {
    var parsed;
    try {
      parsed = new URL(UTF8ToString(url));
    } catch (e) {
      return 0;
    }
    var text = parsed.protocol.replace(/:$/, "").toLowerCase() + "\n" + parsed.hostname;
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  // Ends in kezo_fetch_done(id, outcome, status, body, size, text) with outcome 1 success,
  // 2 connection error (text: why, or "timeout"), 3 non-2xx status, 4 body over the cap,
  // 5 redirected (text: "final URL\n1 if over the cap else 0").
  kezo_fetch_start__deps: ["$kezoNet", "malloc"],
  kezo_fetch_start: function (id, url, timeoutMs, maxBytes) {
    var controller = new AbortController();
    kezoNet.fetches[id] = controller;
    var timedOut = false;
    var timer = setTimeout(function () {
      timedOut = true;
      controller.abort();
    }, timeoutMs);
    function finish(outcome, status, bytes, text) {
      clearTimeout(timer);
      if (!kezoNet.fetches[id]) return; // the owner went away
      delete kezoNet.fetches[id];
      var body = bytes && bytes.length ? _malloc(bytes.length) : 0;
      if (body) HEAPU8.set(bytes, body);
      var size = lengthBytesUTF8(text) + 1;
      var message = _malloc(size);
      stringToUTF8(text, message, size);
      _kezo_fetch_done(id, outcome, status, body, bytes ? bytes.length : 0, message);
    }
    fetch(UTF8ToString(url), { signal: controller.signal, credentials: "omit", cache: "no-store" })
      .then(function (response) {
        var chunks = [];
        var total = 0;
        var tooLarge = false;
        function settle() {
          var bytes = new Uint8Array(tooLarge ? 0 : total);
          var at = 0;
          if (!tooLarge)
            chunks.forEach(function (c) {
              bytes.set(c, at);
              at += c.length;
            });
          if (response.redirected)
            finish(5, response.status, tooLarge ? null : bytes, response.url + "\n" + (tooLarge ? "1" : "0"));
          else if (!response.ok) finish(3, response.status, bytes, "");
          else if (tooLarge) finish(4, response.status, null, "");
          else finish(1, response.status, bytes, "");
        }
        if (!response.body)
          return response.arrayBuffer().then(function (buffer) {
            total = buffer.byteLength;
            tooLarge = total > maxBytes;
            if (!tooLarge) chunks.push(new Uint8Array(buffer));
            settle();
          });
        var reader = response.body.getReader();
        function pump() {
          return reader.read().then(function (part) {
            if (part.done) return settle();
            total += part.value.length;
            if (total > maxBytes) {
              tooLarge = true;
              reader.cancel();
              return settle();
            }
            chunks.push(part.value);
            return pump();
          });
        }
        return pump();
      })
      .catch(function (e) {
        finish(2, 0, null, timedOut ? "timeout" : String(e && e.message ? e.message : e));
      });
  },

  kezo_fetch_abort__deps: ["$kezoNet"],
  kezo_fetch_abort: function (id) {
    var controller = kezoNet.fetches[id];
    delete kezoNet.fetches[id];
    if (controller) controller.abort();
  },
});
