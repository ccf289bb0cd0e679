#pragma once
// Web only: the browser's persistent storage under the store. A folder of Emscripten's file system
// is kept in IndexedDB (IDBFS); every SQLite write to a file there marks it changed, and the
// changes are saved to the browser right after the write's statement returns (the commit is
// complete by then: the page runs one thing at a time), and at once when the page is hidden.
// So a closed tab or a killed browser keeps what the game committed.
#include <functional>
#include <string>

namespace kezo::platform {

// Mounts the browser's storage at `dir` (created if needed), loads what it kept there, and then
// calls `ready` with "" or with why the storage is unusable (the store then lives in memory for this
// page load only; the caller says so). Call once, before the store opens.
void MountWebStore(const std::string& dir, std::function<void(const std::string& error)> ready);

// Saves changed files to the browser now (the page is being hidden) rather than after the current
// task. Does nothing when nothing changed.
void FlushWebStore();

// Saves completed so far (tests and the page's status line).
int WebStoreSaves();

}  // namespace kezo::platform
