#pragma once
// Command-line options of the desktop program.
#include <cstdint>
#include <string>
#include <vector>

namespace kezo::app {

struct Screenshot {
    long frame = 0;  // the frame (from 1) after which the picture is taken
    std::string path;
};

struct Options {
    bool help = false;
    bool headless = false;
    bool offscreen = false;
    bool bot = false;
    bool touchOnly = false;
    bool demo = false;
    bool validate = false;
    std::string scene;
    int level = 0;
    std::string fighter;
    std::string inputFile;
    std::string recordFile;
    long frames = 0;    // 0: no limit
    std::string until;  // NAME or NAME:ARGUMENT
    std::string traceFile;
    std::string logFile;
    std::vector<Screenshot> screenshots;
    uint64_t seed = 1;
    int fps = 60;
    std::string dataDir;
    std::string assetsDir;
    std::string adsProfile;
    std::string remoteUrl;
    std::string job;
    std::string audio;  // "openal", "null" or "wave:PATH"; empty: openal in a window, else null
    int width = 1280;
    int height = 720;
    bool fullscreen = false;

    // The run's condition name ("scene" of "scene:Level1") and argument ("Level1").
    std::string untilName() const;
    std::string untilArgument() const;
};

// One option of the command line, for the usage text.
struct OptionInfo {
    const char* name;      // "--frames"
    const char* argument;  // "N", or "" for a switch
    const char* help;
};
// The program's options in the order --help lists them.
std::vector<OptionInfo> OptionTable();

// Parses argv; false with a message for unknown options or bad values.
bool ParseOptions(int argc, char** argv, Options& out, std::string* error);
// The usage text of --help, with the run conditions registered so far.
std::string UsageText();

}  // namespace kezo::app
