// The page around the game: loads kezo.js (which fetches kezo.wasm and kezo.data), shows the
// download's progress, and routes the program's output: log lines (stderr) to the console and,
// with ?log=1, into the page; trace lines (stdout, with ?trace=1) to the console.
// window.kezoPage tells tests and benchmarks how far the page got.
(function () {
  "use strict";
  const params = new URLSearchParams(window.location.search);
  const showLog = params.get("log") === "1";
  const logBox = document.getElementById("log");
  const statusBox = document.getElementById("status");
  const progress = document.getElementById("progress");
  // scene: the active scene (from the trace); runtimeAt: page time the program's files were in
  // (downloaded, compiled, unpacked) and it started; firstFrameAt: of the end of the first
  // frame; menuLoadedAt: of the frame that loaded the menu (its objects woke but have not started,
  // so it is drawn without what their Start builds); menuFrameAt: of the next frame, the first
  // drawn of the menu as the player sees it; frameMs: how long the last frames took to run,
  // newest last, and frameAt: the page time each of them ended.
  const page = (window.kezoPage = {
    state: "loading", exitCode: null, lines: 0, frames: 0, scene: "", scenes: [], runtimeAt: 0,
    firstFrameAt: 0, menuLoadedAt: 0, menuFrameAt: 0, frameMs: [], frameAt: [], events: [],
  });
  const logLines = [];
  const NO_WEBGL2 = "This browser has no WebGL 2, which Kezo needs.";
  let noContext = false;  // the program could not get a WebGL 2 context

  function show(line) {
    if (!showLog) return;
    logLines.push(line);
    if (logLines.length > 40) logLines.shift();
    logBox.textContent = logLines.join("\n");
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
    onRuntimeInitialized() {
      page.runtimeAt = performance.now();
    },
    print(line) {
      page.lines++;
      console.log(line);
      if (line.charAt(0) !== "{") return;
      try {
        const e = JSON.parse(line);
        page.events.push(e);
        if (page.events.length > 2000) page.events.shift();
        if (e.event === "scene") {
          page.scene = e.name;
          page.scenes.push({ name: e.name, at: performance.now() });
        }
      } catch (err) {
        /* not a trace line */
      }
    },
    onKezoFrame(ms) {
      page.frames++;
      const now = performance.now();
      page.frameMs.push(ms);
      page.frameAt.push(now);
      if (page.frameMs.length > 1200) {
        page.frameMs.shift();
        page.frameAt.shift();
      }
      if (!page.firstFrameAt) page.firstFrameAt = now;
      if (page.scene === "Menu" && !page.menuFrameAt) {
        if (!page.menuLoadedAt) page.menuLoadedAt = now;
        else page.menuFrameAt = now;
      }
    },
    printErr(line) {
      page.lines++;
      if (line.indexOf("WebGL 2 context") >= 0) noContext = true;
      console.info(line);
      show(line);
    },
    setStatus(text) {
      const m = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (m) progress.value = Number(m[1]) / Math.max(1, Number(m[2]));
    },
    onKezoStatus(code, state) {
      page.state = state;
      if (state === "running") {
        statusBox.style.display = "none";
      } else {
        page.exitCode = code;
        if (state === "failed") {
          statusBox.style.display = "block";
          statusBox.textContent = noContext ? NO_WEBGL2 : "Kezo could not start (see the log: add ?log=1 to the address).";
        }
      }
    },
    onAbort(what) {
      page.state = "failed";
      statusBox.style.display = "block";
      statusBox.textContent = "Kezo stopped: " + what;
    },
  };
  if (showLog) logBox.style.display = "block";

  // Without WebGL 2 nothing can be drawn: say so instead of a black page. Only the browser's
  // knowing of WebGL 2 is asked here; creating a context to try it would start the GPU side
  // before the game's own download (half a second on a slow device). A browser that knows WebGL
  // 2 but will not give a context is found by the program, whose log line the page then shows.
  if (!window.WebGL2RenderingContext) {
    page.state = "failed";
    statusBox.textContent = NO_WEBGL2;
    return;
  }
  const script = document.createElement("script");
  script.src = "kezo.js";
  script.onerror = () => {
    page.state = "failed";
    statusBox.textContent = "kezo.js could not be loaded.";
  };
  document.body.appendChild(script);
})();
