#pragma once
// Command-line options of the desktop program.
#include <cstdint>
#include <string>
#include <vector>

namespace kezo::app {

struct Screenshot {
    long frame = 0;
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
    long frames = 0;
    std::string until;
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
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
};

// Parses argv; false with a message for unknown options or bad values.
bool ParseOptions(int argc, char** argv, Options& out, std::string* error);
std::string UsageText();

}  // namespace kezo::app
