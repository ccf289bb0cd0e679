/*
 * Turns the argument vector into an Options value and builds the --help text, both from one table
 * that pairs each option's help with the function that stores its value. ParseOptions looks an
 * option up, takes the next argument as its value when the table row names one, and hands it to
 * the row's setter. The first failure ends the parse with a message in *error. Setters judge one
 * value alone; whether options fit together is decided later, when a run starts.
 */
#include "app/Options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "app/GameLink.h"

namespace kezo::app {

namespace {

// strtol stops at the first character it cannot use, so the whole text is a number only if `end`
// reached the terminator: "12" passes, "12x" stops at the x and fails. `out` keeps its old value
// on failure.
bool ParseLong(const std::string& text, long& out) {
    // strtol leaves `end` at the terminator for an empty text as well, which would pass the check
    // below as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

// A whole number of the option `name` within [min, max]; false with `mustBe` in the message.
bool Number(const std::string& name, const std::string& text, long min, long max, const char* mustBe,
            long& out, std::string* error) {
    long n = 0;
    if (!ParseLong(text, n)) {
        *error = "option " + name + " needs a whole number, got '" + text + "'";
        return false;
    }
    if (n < min || n > max) {
        *error = name + " takes " + mustBe;
        return false;
    }
    out = n;
    return true;
}

using Setter = bool (*)(Options& o, const std::string& value, std::string* error);

struct OptionEntry {
    OptionInfo info;
    // A setter that returns false must have written *error, because ParseOptions returns without
    // adding a message.
    Setter set;  // gets "" for a switch
};

// The one list of the program's options: the parser and --help both read it.
const std::vector<OptionEntry>& Entries() {
    // Built on the first call and kept until the program ends, so pointers to its rows stay valid.
    // The assignment in a switch's setter yields the true that is returned; `return o.scene = v,
    // true` assigns first and then returns the value after the comma.
    static const std::vector<OptionEntry> entries = {
        {{"--headless", "", "no window, no audio device; fixed frame time, as fast as possible"},
         [](Options& o, const std::string&, std::string*) { return o.headless = true; }},
        {{"--offscreen", "", "render without a window at the fixed frame time (for screenshots)"},
         [](Options& o, const std::string&, std::string*) { return o.offscreen = true; }},
        {{"--scene", "NAME", "start in this scene instead of the first of the build list"},
         [](Options& o, const std::string& v, std::string*) { return o.scene = v, true; }},
        {{"--level", "N", "start level N of the shipped job (as level selection does)"},
         [](Options& o, const std::string& v, std::string* e) {
             long n = 0;
             // The upper limit keeps the cast to int below exact. Since 0 is refused, a level of 0
             // in Options means the option was not given.
             if (!Number("--level", v, 1, 100000, "a level number of 1 or more", n, e)) return false;
             o.level = static_cast<int>(n);
             return true;
         }},
        {{"--fighter", "NAME", "fighter template to play"},
         [](Options& o, const std::string& v, std::string*) { return o.fighter = v, true; }},
        {{"--job", "N", "play reskin job N instead of the shipped one (testing)"},
         [](Options& o, const std::string& v, std::string*) { return o.job = v, true; }},
        {{"--bot", "", "a bot plays the fighter"},
         [](Options& o, const std::string&, std::string*) { return o.bot = true; }},
        {{"--touch-only", "", "keyboard and joypad off, as on a phone"},
         [](Options& o, const std::string&, std::string*) { return o.touchOnly = true; }},
        {{"--input", "FILE",
          "drive the run from an input script (JSON lines, frames as --frames counts them)"},
         [](Options& o, const std::string& v, std::string*) { return o.inputFile = v, true; }},
        {{"--record", "FILE", "record the player's input to FILE (replay it with --input)"},
         [](Options& o, const std::string& v, std::string*) { return o.recordFile = v, true; }},
        {{"--frames", "N",
          "stop after N frames, counting those a full-screen ad pauses the game for (default: run until quit "
          "or --until holds)"},
         [](Options& o, const std::string& v, std::string* e) {
             // o.frames is a long already, so it is filled directly. 0 is refused because it
             // stands for no limit there.
             return Number("--frames", v, 1, LONG_MAX, "a number of 1 or more", o.frames, e);
         }},
        {{"--until", "COND",
          "stop with exit code 0 when COND holds, exit code 1 when --frames runs out first"},
         [](Options& o, const std::string& v, std::string* e) {
             o.until = v;
             // Only the shape is tested here: ":x" has an empty name and fails. Whether the
             // condition exists is checked when the run starts.
             if (!o.untilName().empty()) return true;
             *e = "--until takes a condition such as level-complete, game-over or scene:NAME";
             return false;
         }},
        {{"--trace", "FILE", "write game events as JSON lines (frames as --frames counts them)"},
         [](Options& o, const std::string& v, std::string*) { return o.traceFile = v, true; }},
        {{"--log", "FILE", "also write the log to FILE"},
         [](Options& o, const std::string& v, std::string*) { return o.logFile = v, true; }},
        {{"--screenshot", "FRAME:FILE",
          "write a PNG after frame FRAME, as --frames counts them (may be repeated; needs a picture)"},
         [](Options& o, const std::string& v, std::string* e) {
             // The first colon splits, so the path may hold more: "120:a:b.png" gives frame 120
             // and path "a:b.png".
             const size_t colon = v.find(':');
             Screenshot shot;
             // The colon test must come first: with npos, colon + 1 would wrap to 0. The last test
             // refuses an empty path, as in "120:".
             if (colon == std::string::npos || !ParseLong(v.substr(0, colon), shot.frame) || shot.frame < 1 ||
                 colon + 1 >= v.size()) {
                 *e = "--screenshot takes FRAME:FILE with a frame of 1 or more, got '" + v + "'";
                 return false;
             }
             shot.path = v.substr(colon + 1);
             o.screenshots.push_back(shot);
             return true;
         }},
        {{"--seed", "N", "random seed (default 1)"},
         [](Options& o, const std::string& v, std::string* e) {
             char* end = nullptr;
             errno = 0;
             const unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
             if (v.empty() || v[0] == '-' || *end != '\0' || errno == ERANGE) {
                 *e = "--seed takes a whole number of 0 or more, got '" + v + "'";
                 return false;
             }
             o.seed = static_cast<uint64_t>(seed);
             return true;
         }},
        {{"--fps", "N",
          "frame rate: fixed step of headless and offscreen runs, target of window runs (default 60)"},
         [](Options& o, const std::string& v, std::string* e) {
             long n = 0;
             // A run divides 1 by this rate, so 0 must not get through.
             if (!Number("--fps", v, 1, 1000, "a number from 1 to 1000", n, e)) return false;
             o.fps = static_cast<int>(n);
             return true;
         }},
        {{"--size", "WxH", "window or offscreen size (default 1280x720)"},
         [](Options& o, const std::string& v, std::string* e) {
             // Splits at the first lowercase x; in "1280x720x2" the rest "720x2" is no number and
             // the value is refused. Width and height are stored only once both have passed.
             const size_t x = v.find('x');
             long w = 0, h = 0;
             if (x == std::string::npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h) ||
                 w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                 *e = "--size takes WIDTHxHEIGHT, for example 1280x720";
                 return false;
             }
             o.width = static_cast<int>(w);
             o.height = static_cast<int>(h);
             return true;
         }},
        {{"--fullscreen", "", "fullscreen window"},
         [](Options& o, const std::string&, std::string*) { return o.fullscreen = true; }},
        {{"--audio", "BACKEND", "openal, null or wave:FILE (default: openal in a window, else null)"},
         [](Options& o, const std::string& v, std::string*) { return o.audio = v, true; }},
        {{"--data-dir", "DIR", "persistent data directory (default $XDG_DATA_HOME/kezo)"},
         [](Options& o, const std::string& v, std::string*) { return o.dataDir = v, true; }},
        {{"--assets", "DIR", "assets directory (default: the one installed beside the program)"},
         [](Options& o, const std::string& v, std::string*) { return o.assetsDir = v, true; }},
        {{"--ads", "PROFILE", "ad network behaviour profile (JSON)"},
         [](Options& o, const std::string& v, std::string*) { return o.adsProfile = v, true; }},
        {{"--remote-url", "URL", "endpoint of the remote data file"},
         [](Options& o, const std::string& v, std::string*) { return o.remoteUrl = v, true; }},
        {{"--demo", "", "the headless bot demo (what ./play runs without a display)"},
         [](Options& o, const std::string&, std::string*) { return o.demo = true; }},
        {{"--help", "", "this text"},
         [](Options& o, const std::string&, std::string*) { return o.help = true; }},
    };
    return entries;
}

// Names must match exactly, so "--frames=10" is unknown. -h is translated here alone and has no
// row in the table.
const OptionEntry* FindEntry(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const OptionEntry& e : Entries())
        if (name == e.info.name) return &e;
    return nullptr;
}

std::string HelpLine(const std::string& head, const std::string& help) {
    std::string line = "  " + head;
    // Pads the head to 26 characters; a head that fills them gets one space instead, so the help
    // never touches it. "--screenshot FRAME:FILE" takes 25 with its indent and is padded by one.
    if (line.size() < 26)
        line.resize(26, ' ');
    else
        line += ' ';
    return line + help + "\n";
}

}  // namespace

std::string Options::untilName() const {
    return until.substr(0, until.find(':'));
}

std::string Options::untilArgument() const {
    size_t colon = until.find(':');
    // "scene" and "scene:" both give an empty argument; "a:b:c" gives "b:c".
    return colon == std::string::npos ? "" : until.substr(colon + 1);
}

std::vector<OptionInfo> OptionTable() {
    std::vector<OptionInfo> table;
    for (const OptionEntry& e : Entries())
        table.push_back(e.info);
    return table;
}

std::string UsageText() {
    std::string text =
        "Usage: kezo [options]\n"
        "       kezo validate [--assets DIR]\n"
        "\n"
        "Plays Kezo in a window from the first scene of the build list, or runs it offscreen or headless.\n"
        "\n";
    for (const OptionEntry& e : Entries())
        text +=
            HelpLine(std::string(e.info.name) + (*e.info.argument ? std::string(" ") + e.info.argument : ""),
                     e.info.help);
    text += "\nRun conditions for --until:\n";
    for (const UntilEntry* until : UntilConditions())
        text += HelpLine(until->name + (until->needsArgument ? ":NAME" : ""), until->help);
    text +=
        "\nExit codes: 0 the run ended as asked; 1 the --until condition did not hold in time, a "
        "screenshot,\n"
        "the recording or the trace could not be written, or validation found problems; 2 bad options or\n"
        "input files (the message says which).\n";
    return text;
}

// Starts behind the program name. A repeated option overwrites its earlier value, except
// --screenshot, which adds a file. After a failure `out` still holds the options read before it.
bool ParseOptions(int argc, char** argv, Options& out, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Counts as the command only in first place; later on it is looked up like an option and
        // fails.
        if (arg == "validate" && i == 1) {
            out.validate = true;
            continue;
        }
        const OptionEntry* entry = FindEntry(arg);
        if (!entry) {
            *error = "unknown option: " + arg;
            return false;
        }
        std::string value;
        if (*entry->info.argument) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            // Takes the next argument whatever it looks like, and moves past it so that it is not
            // parsed as an option.
            value = argv[++i];
        }
        if (!entry->set(out, value, error)) return false;
    }
    return true;
}

}  // namespace kezo::app
