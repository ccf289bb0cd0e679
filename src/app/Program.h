#pragma once
// The desktop program's entry: options, the runners (window, offscreen, headless) and
// `kezo validate`.
//
// A run: parse options -> engine -> platform systems in frame order (input, physics, animation,
// audio, UI, renderer) -> the game's start-up steps (GameLink.h) -> the first scene (--scene, else
// build index 0) -> frames until --frames, --until, or a quit request (window closed, game quit).
//
// Runners: a window run measures each frame's wall time and paces to Time::targetFrameRate();
// offscreen and headless runs step the fixed frame time (1 / --fps) as fast as they can, with a
// virtual real-time clock, so the same seed, assets and input give the same run frame for frame.
//
// Exit codes: 0 the run ended as asked; 1 the --until condition did not hold when the run ended,
// a screenshot failed, no window or offscreen context could be made, or validation found
// problems; 2 bad options or unusable input files (script, recording, trace, scene).
//
// The game hooks in through GameLink.h (start-up steps, wired options, --until conditions,
// validators, the trace), so this folder never names game folders.
namespace kezo::app {
// Runs the program with the process arguments; returns the exit code.
int RunProgram(int argc, char** argv);
}  // namespace kezo::app
