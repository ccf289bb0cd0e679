// The web program: the game in a phone's browser. The page's address carries the options, as
// the desktop command line does: "?level=1&bot=1&seed=3" runs as "--level 1 --bot --seed 3".
// The browser's storage is mounted first (the store opens on it), then the run steps one frame
// per animation frame of the page; a hidden page gets no frames (PageLife.h).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Program.h"
#include "platform/audio/AudioClips.h"
#include "platform/core/PageLife.h"
#include "platform/core/Time.h"
#include "platform/store/WebStore.h"

// main.js
extern "C" {
char* kezo_page_query();
int kezo_page_touch_primary();
void kezo_page_status(int code, const char* text);
void kezo_page_frame(double ms);
}

namespace {

using namespace kezo;

// Where the page keeps the player's data (the browser's storage is mounted there), and where the
// assets are packed.
constexpr const char* kDataDir = "/kezo-data";
constexpr const char* kAssetsDir = "/assets";

// The options a page address may give. The rest name files, devices or windows of a desktop run.
const std::set<std::string> kPageOptions = {"scene",  "level",      "fighter", "bot",
                                            "frames", "until",      "seed",    "fps",
                                            "ads",    "remote-url", "job",     "touch-only"};

// Turns the page's parameters into command-line arguments. `log` (the log shown in the page) and
// `trace` (trace lines to the console) are the page's own; unknown or desktop-only ones are
// reported and left out, so a stray parameter never stops the game.
std::vector<std::string> PageArguments() {
    std::vector<std::string> args = {"kezo", "--assets", kAssetsDir, "--data-dir", kDataDir};
    char* raw = kezo_page_query();
    std::string query = raw ? raw : "";
    std::free(raw);
    std::vector<app::OptionInfo> table = app::OptionTable();
    bool touchOnlyGiven = false;
    size_t at = 0;
    while (at < query.size()) {
        size_t keyEnd = query.find('\n', at);
        size_t valueEnd = keyEnd == std::string::npos ? std::string::npos : query.find('\n', keyEnd + 1);
        if (valueEnd == std::string::npos) break;
        std::string key = query.substr(at, keyEnd - at);
        std::string value = query.substr(keyEnd + 1, valueEnd - keyEnd - 1);
        at = valueEnd + 1;
        const bool on = value != "0" && value != "false" && value != "no";
        if (key == "log") continue;
        // The bot plays through the keyboard.
        if (key == "touch-only" || (key == "bot" && on)) touchOnlyGiven = true;
        if (key == "trace") {
            if (on) args.insert(args.end(), {"--trace", "/dev/stdout"});
            continue;
        }
        const app::OptionInfo* option = nullptr;
        for (const app::OptionInfo& o : table)
            if (std::string(o.name) == "--" + key) option = &o;
        if (!option || !kPageOptions.count(key)) {
            std::fprintf(stderr, "kezo: the page parameter '%s' is no option of the web build; ignored\n",
                         key.c_str());
            continue;
        }
        if (option->argument[0] == '\0') {
            if (on) args.push_back(option->name);
        } else {
            args.insert(args.end(), {option->name, value});
        }
    }
    // A phone plays by touch alone unless the address says otherwise: the game's keyboard step
    // writes the direction every frame and would cancel a stick held still.
    if (!touchOnlyGiven && kezo_page_touch_primary()) args.push_back("--touch-only");
    return args;
}

struct PageRun {
    app::Options options;
    app::GameRun run;
    double last = 0;
    int returns = 0;
    bool first = true;
};

PageRun* g_page = nullptr;

void Frame() {
    PageRun& page = *g_page;
    if (platform::PageHidden()) return;
    double now = emscripten_get_now();
    float delta = static_cast<float>((now - page.last) / 1000.0);
    // The first frame, and the first after the page was away, last one frame at the target rate.
    if (page.first || page.returns != platform::PageReturns())
        delta = 1.0f / static_cast<float>(page.options.fps);
    page.first = false;
    page.returns = platform::PageReturns();
    page.last = now;
    bool more = page.run.Frame(delta);
    // A page has one thread: the samples of loaded clips are made after the frames, in pieces, a
    // quarter of the time between frames at most, so the frame rate hardly changes and no one
    // frame waits for a whole score.
    platform::AudioClips::MakeBetweenFrames(std::clamp(delta / 4.0, 0.003, 0.03));
    kezo_page_frame(emscripten_get_now() - now);
    if (more) return;
    emscripten_cancel_main_loop();
    int code = page.run.Finish();
    std::fprintf(stderr, "kezo: the run ended with exit code %d\n", code);
    kezo_page_status(code, "ended");
}

void Start(const std::string& storageError) {
    if (!storageError.empty())
        std::fprintf(
            stderr,
            "kezo: %s; progress is kept for this page load only (the browser may be in private mode)\n",
            storageError.c_str());
    int code = 2;
    try {
        code = g_page->run.Start(g_page->options);
    } catch (const std::exception& e) {
        // The engine reports its own failures; anything that still escapes is a fault, said plainly.
        std::fprintf(stderr, "kezo: the game stopped at start-up: %s\n", e.what());
    }
    if (code != 0) {
        std::fprintf(stderr, "kezo: the game could not start (exit code %d)\n", code);
        kezo_page_status(code, "failed");
        return;
    }
    platform::WatchPageLife();
    kezo_page_status(0, "running");
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

int main() {
    app::RegisterProgram();
    std::vector<std::string> args = PageArguments();
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    g_page = new PageRun();
    std::string error;
    if (!app::ParseOptions(static_cast<int>(argv.size()), argv.data(), g_page->options, &error)) {
        std::fprintf(stderr, "kezo: %s\n", error.c_str());
        kezo_page_status(2, "failed");
        return 2;
    }
    platform::MountWebStore(kDataDir, Start);
    return 0;
}
