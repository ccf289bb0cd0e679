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
#include <memory>

namespace kezo::platform {
class Engine;
}

namespace kezo::app {

struct Options;

// One game run driven frame by frame by a runner that owns the loop: RunProgram's loop on the
// desktop, the page's animation frames on the web (src/app/web/main.cpp).
class GameRun {
  public:
    GameRun();
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Starts the run the options ask for: engine, platform systems, the game's start-up steps and
    // the first scene. Returns 0, or the exit code of a run that cannot start (the reason printed).
    int Start(const Options& options);
    // Runs one frame; `realDelta` is the frame's wall time in seconds for a window run (ignored by
    // offscreen and headless runs). False once the run is over (--frames, --until, a quit request).
    bool Frame(float realDelta);
    // Ends the run: writes the trace's end line and returns the exit code.
    int Finish();
    // True for a window run, which the runner paces by wall time.
    bool windowed() const;
    // The run's engine (after Start), else nullptr.
    platform::Engine* engine() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Fills the program's tables: its own run conditions and the game's (RegisterGame). Once per
// process, before options are parsed; RunProgram does it itself.
void RegisterProgram();

// Runs the program with the process arguments; returns the exit code.
int RunProgram(int argc, char** argv);
}  // namespace kezo::app
