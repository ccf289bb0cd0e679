#pragma once
// The one place the program learns of the game: start-up steps for the game options, the run
// conditions "level-complete" and "game-over", and the game's checks for `kezo validate`.

namespace kezo::app {

// Fills the program's tables (GameLink.h) with what the game brings; call once before a run.
// A second call does nothing.
void RegisterGame();

}  // namespace kezo::app
