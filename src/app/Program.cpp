#include "app/Program.h"

#include <cstdio>
#include <string>

#include "app/Options.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace kezo::app {

int RunProgram(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "%s\n\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (!options.logFile.empty() && !platform::Log::SetFile(options.logFile)) {
        std::fprintf(stderr, "cannot open log file %s\n", options.logFile.c_str());
        return 2;
    }
    platform::EngineConfig config;
    config.assetsDir = options.assetsDir;
    config.dataDir = options.dataDir;
    config.headless = true;
    config.seed = options.seed;
    config.fixedFrameTime = 1.0f / static_cast<float>(options.fps);
    platform::Engine engine(config);
    if (!options.scene.empty()) platform::SceneManager::LoadScene(options.scene);
    int frames = options.frames > 0 ? options.frames : 60;
    engine.RunFrames(frames);
    return 0;
}

}  // namespace kezo::app
