// The desktop program's part in the fighter's input: after the hub's phone-like start, desktop
// runs poll the keyboard and a connected game controller again, except touch-only runs.
#include "app/GameLink.h"
#include "app/Options.h"
#include "player/InputManager.h"

namespace {

const bool registered = [] {
    kezo::app::RegisterGameStartup([](kezo::platform::Engine&, const kezo::app::Options& options) {
        KEZO::InputManager::desktopKeyboardAndJoypad = !options.touchOnly;
    });
    return true;
}();

}  // namespace
