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
  // scene: the active scene (from the trace); menuFrameAt: page time of the first frame run in the
  // menu; frameMs: how long the last frames took to run, newest last.
  const page = (window.kezoPage = {
    state: "loading", exitCode: null, lines: 0, frames: 0, scene: "", scenes: [], menuFrameAt: 0,
    frameMs: [], events: [],
  });
  const logLines = [];

  function show(line) {
    if (!showLog) return;
    logLines.push(line);
    if (logLines.length > 40) logLines.shift();
    logBox.textContent = logLines.join("\n");
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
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
      page.frameMs.push(ms);
      if (page.frameMs.length > 1200) page.frameMs.shift();
      if (!page.menuFrameAt && page.scene === "Menu") page.menuFrameAt = performance.now();
    },
    printErr(line) {
      page.lines++;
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
          statusBox.textContent = "Kezo could not start (see the log: add ?log=1 to the address).";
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

  // Without WebGL 2 nothing can be drawn: say so instead of a black page.
  const probe = document.createElement("canvas").getContext("webgl2");
  if (probe && probe.getExtension("WEBGL_lose_context")) probe.getExtension("WEBGL_lose_context").loseContext();
  if (!probe) {
    page.state = "failed";
    statusBox.textContent = "This browser has no WebGL 2, which Kezo needs.";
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
