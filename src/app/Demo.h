#pragma once
// The bot demo (`kezo --demo`, what ./play runs on a machine without a display): the boot, the
// menu driven by taps, level 1 played by the bot, its progress printed and screenshots in out/.

namespace kezo::app {

struct Options;

// Fills in what a --demo run needs that the command line left open (bot, rendering mode, menu
// taps, end condition, frame limit, screenshots); returns 0, or an exit code when it cannot start.
int PrepareDemo(Options& o);

}  // namespace kezo::app
