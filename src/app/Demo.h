#pragma once
// The bot demo (`kezo --demo`, what ./play runs on a machine without a display): the boot, the
// menu driven by taps, level 1 played by the bot, its progress printed and screenshots in out/.
#include <string>

namespace kezo::platform {
class Engine;
}

namespace kezo::app {

struct Options;

// Fills in what a --demo run needs that the command line left open (bot, rendering mode, menu
// taps, end condition, frame limit, screenshots); returns 0, or an exit code when it cannot start.
int PrepareDemo(Options& o);

// The x in pixels of level 1's button on the 1280x720 level selection, from the level count of
// the shipped job in `assetsDir`/data/LevelData.json (30 levels when the file or the count is
// missing or unusable; an unusable count is reported).
int LevelOneButtonX(const std::string& assetsDir);

// Start-up step of a --demo run: prints the run's progress (waves, health, the level's end).
void StartDemo(platform::Engine& engine, const Options& o);

}  // namespace kezo::app
