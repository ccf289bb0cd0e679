#include "app/Options.h"

#include <cstdlib>
#include <string_view>

namespace kezo::app {

namespace {
bool ParseLong(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    out = v;
    return true;
}
}  // namespace

std::string UsageText() {
    return "Usage: kezo [options]\n"
           "       kezo validate [--assets DIR]\n"
           "\n"
           "Plays Kezo in a window from the boot scene, or runs it offscreen or headless.\n"
           "\n"
           "  --headless              no window, no audio device; fixed frame time, as fast as possible\n"
           "  --offscreen             render without a window (for screenshots)\n"
           "  --scene NAME            start in this scene instead of the boot scene\n"
           "  --level N               start level N of the shipped job (as level selection does)\n"
           "  --fighter NAME          fighter template to play\n"
           "  --job N                 play reskin job N instead of the shipped one (testing)\n"
           "  --bot                   a bot plays the fighter\n"
           "  --touch-only            keyboard and joypad off, as on a phone\n"
           "  --input FILE            drive the run from an input script (JSON lines)\n"
           "  --record FILE           record the player's input to FILE\n"
           "  --frames N              stop after N frames\n"
           "  --until COND            stop with exit code 0 when COND holds: level-complete, game-over,\n"
           "                          scene:NAME (exit code 1 when --frames runs out first)\n"
           "  --trace FILE            write game events as JSON lines\n"
           "  --log FILE              also write the log to FILE\n"
           "  --screenshot FRAME:FILE write a PNG of frame FRAME (may be repeated)\n"
           "  --seed N                random seed (default 1)\n"
           "  --fps N                 frame rate of headless runs (default 60)\n"
           "  --size WxH              window or offscreen size (default 1280x720)\n"
           "  --fullscreen            fullscreen window\n"
           "  --data-dir DIR          persistent data directory (default $XDG_DATA_HOME/kezo)\n"
           "  --assets DIR            assets directory\n"
           "  --ads PROFILE           ad network behaviour profile (JSON)\n"
           "  --remote-url URL        endpoint of the remote data file\n"
           "  --demo                  the headless bot demo (what ./play runs without a display)\n"
           "  --help                  this text\n";
}

bool ParseOptions(int argc, char** argv, Options& out, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        auto number = [&](long& into) {
            std::string text;
            if (!value(text)) return false;
            if (!ParseLong(text, into)) {
                *error = "option " + arg + " needs a number, got '" + text + "'";
                return false;
            }
            return true;
        };
        long n = 0;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "validate" && i == 1) {
            out.validate = true;
        } else if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--offscreen") {
            out.offscreen = true;
        } else if (arg == "--bot") {
            out.bot = true;
        } else if (arg == "--touch-only") {
            out.touchOnly = true;
        } else if (arg == "--demo") {
            out.demo = true;
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--scene") {
            if (!value(out.scene)) return false;
        } else if (arg == "--level") {
            if (!number(n)) return false;
            out.level = static_cast<int>(n);
        } else if (arg == "--job") {
            if (!value(out.job)) return false;
        } else if (arg == "--fighter") {
            if (!value(out.fighter)) return false;
        } else if (arg == "--input") {
            if (!value(out.inputFile)) return false;
        } else if (arg == "--record") {
            if (!value(out.recordFile)) return false;
        } else if (arg == "--frames") {
            if (!number(out.frames)) return false;
        } else if (arg == "--until") {
            if (!value(out.until)) return false;
            if (out.until != "level-complete" && out.until != "game-over" && out.until.rfind("scene:", 0) != 0) {
                *error = "--until takes level-complete, game-over or scene:NAME";
                return false;
            }
        } else if (arg == "--trace") {
            if (!value(out.traceFile)) return false;
        } else if (arg == "--log") {
            if (!value(out.logFile)) return false;
        } else if (arg == "--screenshot") {
            std::string spec;
            if (!value(spec)) return false;
            size_t colon = spec.find(':');
            Screenshot shot;
            if (colon == std::string::npos || !ParseLong(spec.substr(0, colon), shot.frame) || colon + 1 >= spec.size()) {
                *error = "--screenshot takes FRAME:FILE";
                return false;
            }
            shot.path = spec.substr(colon + 1);
            out.screenshots.push_back(shot);
        } else if (arg == "--seed") {
            if (!number(n)) return false;
            out.seed = static_cast<uint64_t>(n);
        } else if (arg == "--fps") {
            if (!number(n) || n <= 0 || n > 1000) {
                if (error->empty()) *error = "--fps takes a number from 1 to 1000";
                return false;
            }
            out.fps = static_cast<int>(n);
        } else if (arg == "--size") {
            std::string s;
            if (!value(s)) return false;
            size_t x = s.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !ParseLong(s.substr(0, x), w) || !ParseLong(s.substr(x + 1), h) || w <= 0 || h <= 0) {
                *error = "--size takes WIDTHxHEIGHT";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (arg == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (arg == "--assets") {
            if (!value(out.assetsDir)) return false;
        } else if (arg == "--ads") {
            if (!value(out.adsProfile)) return false;
        } else if (arg == "--remote-url") {
            if (!value(out.remoteUrl)) return false;
        } else {
            *error = "unknown option: " + arg;
            return false;
        }
    }
    return true;
}

}  // namespace kezo::app
