#include "app/Options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "app/GameLink.h"

namespace kezo::app {

namespace {
bool ParseLong(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}
}  // namespace

std::string Options::untilName() const {
    return until.substr(0, until.find(':'));
}

std::string Options::untilArgument() const {
    size_t colon = until.find(':');
    return colon == std::string::npos ? "" : until.substr(colon + 1);
}

const std::vector<OptionInfo>& OptionTable() {
    static const std::vector<OptionInfo> table = {
        {"--headless", "", "no window, no audio device; fixed frame time, as fast as possible", false},
        {"--offscreen", "", "render without a window at the fixed frame time (for screenshots)", false},
        {"--scene", "NAME", "start in this scene instead of the first of the build list", false},
        {"--level", "N", "start level N of the shipped job (as level selection does)", true},
        {"--fighter", "NAME", "fighter template to play", true},
        {"--job", "N", "play reskin job N instead of the shipped one (testing)", true},
        {"--bot", "", "a bot plays the fighter", true},
        {"--touch-only", "", "keyboard and joypad off, as on a phone", false},
        {"--input", "FILE", "drive the run from an input script (JSON lines)", false},
        {"--record", "FILE", "record the player's input to FILE (replay it with --input)", false},
        {"--frames", "N", "stop after N frames (default: run until quit or --until holds)", false},
        {"--until", "COND", "stop with exit code 0 when COND holds, exit code 1 when --frames runs out first",
         false},
        {"--trace", "FILE", "write game events as JSON lines", false},
        {"--log", "FILE", "also write the log to FILE", false},
        {"--screenshot", "FRAME:FILE", "write a PNG after frame FRAME (may be repeated; needs a picture)",
         false},
        {"--seed", "N", "random seed (default 1)", false},
        {"--fps", "N",
         "frame rate: fixed step of headless and offscreen runs, target of window runs (default 60)", false},
        {"--size", "WxH", "window or offscreen size (default 1280x720)", false},
        {"--fullscreen", "", "fullscreen window", false},
        {"--audio", "BACKEND", "openal, null or wave:FILE (default: openal in a window, else null)", false},
        {"--data-dir", "DIR", "persistent data directory (default $XDG_DATA_HOME/kezo)", false},
        {"--assets", "DIR", "assets directory", false},
        {"--ads", "PROFILE", "ad network behaviour profile (JSON)", false},
        {"--remote-url", "URL", "endpoint of the remote data file", false},
        {"--demo", "", "the headless bot demo (what ./play runs without a display)", true},
        {"--help", "", "this text", false},
    };
    return table;
}

std::string UsageText() {
    std::string text =
        "Usage: kezo [options]\n"
        "       kezo validate [--assets DIR]\n"
        "\n"
        "Plays Kezo in a window from the first scene of the build list, or runs it offscreen or headless.\n"
        "\n";
    for (const OptionInfo& o : OptionTable()) {
        std::string head = std::string("  ") + o.name + (*o.argument ? std::string(" ") + o.argument : "");
        if (head.size() < 26)
            head.resize(26, ' ');
        else
            head += ' ';
        text += head + o.help + (o.game && !IsOptionWired(o.name) ? " (not yet wired)" : "") + "\n";
    }
    text += "\nRun conditions for --until:\n";
    struct Known {
        const char* name;
        const char* usage;
        const char* help;
    };
    const Known known[] = {{"scene", "scene:NAME", "the scene NAME is active"},
                           {"level-complete", "level-complete", "the level is complete"},
                           {"game-over", "game-over", "the game-over screen is up"}};
    for (const Known& k : known) {
        std::string head = std::string("  ") + k.usage;
        head.resize(26, ' ');
        text += head + k.help + (FindUntilCondition(k.name) ? "" : " (not yet wired)") + "\n";
    }
    for (const std::string& name : UntilConditionNames()) {
        bool listed = false;
        for (const Known& k : known)
            listed = listed || name == k.name;
        if (listed) continue;
        const UntilEntry* e = FindUntilCondition(name);
        text += "  " + name + (e->needsArgument ? ":ARG" : "") + "\n";
    }
    text +=
        "\nExit codes: 0 the run ended as asked; 1 the --until condition did not hold in time, a screenshot\n"
        "failed or validation found problems; 2 bad options or input files (the message says which).\n";
    return text;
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
                *error = "option " + arg + " needs a whole number, got '" + text + "'";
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
            if (n < 1 || n > 100000) {
                *error = "--level takes a level number of 1 or more";
                return false;
            }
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
            if (out.frames < 1) {
                *error = "--frames takes a number of 1 or more";
                return false;
            }
        } else if (arg == "--until") {
            if (!value(out.until)) return false;
            if (out.untilName().empty()) {
                *error = "--until takes a condition such as level-complete, game-over or scene:NAME";
                return false;
            }
        } else if (arg == "--trace") {
            if (!value(out.traceFile)) return false;
        } else if (arg == "--log") {
            if (!value(out.logFile)) return false;
        } else if (arg == "--screenshot") {
            std::string shotArg;
            if (!value(shotArg)) return false;
            size_t colon = shotArg.find(':');
            Screenshot shot;
            if (colon == std::string::npos || !ParseLong(shotArg.substr(0, colon), shot.frame) ||
                shot.frame < 1 || colon + 1 >= shotArg.size()) {
                *error = "--screenshot takes FRAME:FILE with a frame of 1 or more, got '" + shotArg + "'";
                return false;
            }
            shot.path = shotArg.substr(colon + 1);
            out.screenshots.push_back(shot);
        } else if (arg == "--seed") {
            std::string text;
            if (!value(text)) return false;
            char* end = nullptr;
            errno = 0;
            unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE) {
                *error = "--seed takes a whole number of 0 or more, got '" + text + "'";
                return false;
            }
            out.seed = static_cast<uint64_t>(seed);
        } else if (arg == "--fps") {
            if (!number(n)) return false;
            if (n <= 0 || n > 1000) {
                *error = "--fps takes a number from 1 to 1000";
                return false;
            }
            out.fps = static_cast<int>(n);
        } else if (arg == "--size") {
            std::string s;
            if (!value(s)) return false;
            size_t x = s.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !ParseLong(s.substr(0, x), w) || !ParseLong(s.substr(x + 1), h) ||
                w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                *error = "--size takes WIDTHxHEIGHT, for example 1280x720";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (arg == "--audio") {
            if (!value(out.audio)) return false;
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
