/*
 * Runs the program from its arguments to its exit code: it registers conditions, parses options
 * and then prints help, checks the assets or plays the game. A game run goes through GameRun in a
 * set order: Start once, Frame until it returns false, Finish for the exit code; the three share
 * one State. Start makes the engine and its systems and loads the first scene, and a nonzero code
 * from it ends the run before any frame. The desktop loop only measures and paces time. Failures
 * that need not stop a run are counted and turned into the exit code at the end.
 */
#include "app/Program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Demo.h"
#include "app/Game.h"
#include "app/GameLink.h"
#include "app/Options.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdsSystem.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UISystem.h"

namespace kezo::app {

namespace {

using namespace kezo::platform;
namespace fs = std::filesystem;

enum class RunMode { Window, Offscreen, Headless };

constexpr int kUsageError = 2;
constexpr int kRunFailed = 1;

// Prints the message and returns the exit code, so a caller can report and leave in one statement.
// The codes are nonzero, which the `if (int code = ...)` tests rely on.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "kezo: %s\n", message.c_str());
    return kUsageError;
}

// The conditions the program itself can check; the game brings its own (RegisterGame).
void RegisterBuiltInConditions() {
    // `true` marks the argument as required, so CheckOptions refuses a bare "scene". The test
    // itself runs after each frame.
    RegisterUntilCondition("scene", true, "the scene NAME is active", [](const std::string& name) {
        return SceneManager::GetActiveScene().name == name;
    });
}

// Checks the options that depend on each other before anything starts.
int CheckOptions(const Options& o, RunMode mode) {
    if (!o.until.empty()) {
        const UntilEntry* entry = FindUntilCondition(o.untilName());
        if (!entry) {
            std::string known;
            for (const UntilEntry* other : UntilConditions())
                known += (known.empty() ? "" : ", ") + other->name;
            return UsageError("--until " + o.until + ": this build has no condition '" + o.untilName() +
                              "' (it has: " + known + ")");
        }
        if (entry->needsArgument && o.untilArgument().empty())
            return UsageError("--until " + o.untilName() + " needs an argument: --until " + o.untilName() +
                              ":VALUE");
    }
    if (!o.screenshots.empty() && mode == RunMode::Headless)
        return UsageError("--screenshot needs a picture, and a headless run draws nothing: use --offscreen");
    // A picture due after the last frame would never be taken. With --frames 100, frame 100 is
    // accepted and 101 refused; without --frames there is no limit to compare with.
    for (const Screenshot& s : o.screenshots)
        if (o.frames > 0 && s.frame > o.frames)
            return UsageError("--screenshot " + std::to_string(s.frame) + ":" + s.path +
                              ": the run stops after " + std::to_string(o.frames) + " frames");
    return 0;
}

RenderDeviceDef DeviceDef(const Options& o, RunMode mode) {
    RenderDeviceDef def;
    def.mode = mode == RunMode::Window      ? RenderMode::Window
               : mode == RunMode::Offscreen ? RenderMode::Offscreen
                                            : RenderMode::Null;
    def.width = o.width;
    def.height = o.height;
    def.fullscreen = o.fullscreen;
    return def;
}

// Makes the engine's systems in frame order, in one place: input first (its events feed the
// frame), then physics, animation, audio, UI, and the renderer last. The ad host joins on first use.
// Returns 0, or an exit code when a requested device cannot start.
int InstallSystems(Engine& engine, const Options& o, RunMode mode, InputSystem*& input) {
    // Made before any system, so that a device that cannot be made ends the start with nothing
    // installed yet.
    std::unique_ptr<RenderDevice> device = RenderDevice::Create(DeviceDef(o, mode));
    if (!device) {
        std::fprintf(stderr, "kezo: %s is not available on this machine (see the error above)%s\n",
                     mode == RunMode::Window ? "a window" : "offscreen rendering",
                     mode == RunMode::Window ? "; try --headless or --offscreen" : "");
        return kRunFailed;
    }

    InputSystemDef inputDef;
    inputDef.devices = mode == RunMode::Window;
    inputDef.keyboardAndJoypad = !o.touchOnly;
    input = InputSystem::Install(engine, inputDef);

    PhysicsSystem::Install(engine);
    AnimationSystem::Install(engine);

    AudioDeviceOptions audio;
    audio.backend = mode == RunMode::Window ? "openal" : "null";
    if (!o.audio.empty()) {
        std::string error;
        if (!ParseAudioBackend(o.audio, &audio, &error))
            return UsageError("--audio " + o.audio + ": " + error);
    }
    AudioSystem::Install(engine, audio);

    // The UI reads this frame's pointers from the input system, so it comes after it.
    UISystem* ui = engine.AddSystem(std::make_unique<UISystem>(device.get()));
    ui->SetPollInput(true);

    // The render system takes ownership of the device; the UI keeps a plain pointer to it. The UI
    // has to be made first, since device.get() is null after the move.
    RenderSystem* render = engine.AddSystem(std::make_unique<RenderSystem>(std::move(device)));
    input->SetScreen(&render->device());

    // Losing the window's focus is the desktop's "app sent to the background"; the focus the window
    // gets when it first opens is no return from the background, so only a return after a loss counts.
    input->focusChanged().Add(input, [](bool focused) {
        static bool inBackground = false;
        AdsSystem* ads = AdsSystem::Find();
        // Lets only real changes through: the first focus (true, not in background) returns here,
        // a loss passes and sets the flag, a second loss returns, and the next focus passes.
        // Without an ads system the flag stays as it is, so a loss nobody was told of brings no
        // return.
        if (!ads || focused == !inBackground) return;
        inBackground = !focused;
        ads->NotifyAppState(focused ? AppState::Foreground : AppState::Background);
    });
    return 0;
}

// Turns "--screenshot" options into a frame -> files table.
std::map<long, std::vector<std::string>> ScreenshotTable(const Options& o) {
    std::map<long, std::vector<std::string>> table;
    for (const Screenshot& s : o.screenshots)
        table[s.frame].push_back(s.path);
    return table;
}

// Closes the trace when the run's State goes, for runs that end without reaching the Close in
// Finish.
struct TraceCloser {
    ~TraceCloser() { Trace::Close(); }
};

}  // namespace

// Members are destroyed from the last to the first, so traceCloser closes the trace before the
// engine is destroyed; keep it declared after `engine`.
struct GameRun::State {
    Options o;
    RunMode mode = RunMode::Window;
    std::unique_ptr<Engine> engine;
    std::optional<TraceCloser> traceCloser;
    std::map<long, std::vector<std::string>> screenshots;
    const UntilEntry* until = nullptr;
    std::string untilArgument;
    bool untilHeld = false;
    // Screenshots, recordings and traces that failed; Finish returns 1 if there are any.
    int failures = 0;
    // Frame raises it before running, so the first frame is 1, as in --screenshot.
    long frame = 0;
};

GameRun::GameRun() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares the type.
GameRun::~GameRun() = default;

bool GameRun::windowed() const {
    return state_->mode == RunMode::Window;
}

Engine* GameRun::engine() const {
    return state_->engine.get();
}

int GameRun::Start(const Options& o) {
    State& st = *state_;
    st.o = o;
    // --offscreen wins when --headless is given too.
    const RunMode mode = o.offscreen ? RunMode::Offscreen : o.headless ? RunMode::Headless : RunMode::Window;
    st.mode = mode;
    if (int code = CheckOptions(o, mode)) return code;

    // Input files are read before anything starts, so a broken one stops the run at once.
    std::vector<InputEvent> script;
    if (!o.inputFile.empty()) {
        std::error_code ec;
        if (fs::is_directory(o.inputFile, ec))
            return UsageError("input script " + o.inputFile + ": is a directory, not a file");
        std::string error;
        if (!LoadInputScript(o.inputFile, script, &error)) return UsageError("input script " + error);
    }

    AdsOptions ads;
    ads.profile = o.adsProfile;
    ads.remoteUrl = o.remoteUrl;
    SetAdsOptions(ads);

    EngineConfig config;
    config.assetsDir = o.assetsDir;
    config.dataDir = o.dataDir;
    config.headless = mode != RunMode::Window;
    config.seed = o.seed;
    config.fixedFrameTime = 1.0f / static_cast<float>(o.fps);
    st.engine = std::make_unique<Engine>(config);
    Engine& engine = *st.engine;
    Time::SetTargetFrameRate(o.fps);

    InputSystem* input = nullptr;
    if (int code = InstallSystems(engine, o, mode, input)) return code;
    if (!o.inputFile.empty()) input->SetScript(std::move(script));
    if (!o.recordFile.empty()) {
        std::string error;
        if (!input->StartRecording(o.recordFile, &error)) return UsageError(error);
    }
    if (!o.traceFile.empty()) {
        std::string error;
        if (!Trace::Open(o.traceFile, &error)) return UsageError(error);
    }
    // From here on a failed start closes the trace as well, once the run is destroyed.
    st.traceCloser.emplace();

    // A start-up step reports trouble through StartupFailure, so an old message has to go first.
    // The steps all run before it is read.
    ClearStartupFailure();
    for (const GameStartup& startup : GameStartups())
        startup(engine, o);
    if (!StartupFailure().empty()) return UsageError(StartupFailure());

    // --scene comes first, then FirstScene, then entry 0 of the build list, whose file name
    // without folder and extension is the scene name: "scenes/Menu.json" gives "Menu".
    std::string first = o.scene.empty() ? FirstScene() : o.scene;
    if (first.empty()) {
        if (SceneManager::sceneCountInBuildSettings() == 0)
            return UsageError("no scene to start: the build list " + engine.assetsDir() +
                              "/build.json names none; give --scene NAME");
        std::string path = SceneManager::GetScenePathByBuildIndex(0);
        first = fs::path(path).stem().string();
    }
    if (!engine.scenes().LoadNow(first))
        return UsageError("the first scene '" + first + "' could not be loaded");

    st.screenshots = ScreenshotTable(o);
    // CheckOptions has already found this condition, so null means that --until was not given.
    st.until = o.until.empty() ? nullptr : FindUntilCondition(o.untilName());
    st.untilArgument = o.untilArgument();
    return 0;
}

bool GameRun::Frame(float realDelta) {
    State& st = *state_;
    Engine& engine = *st.engine;
    const long frame = ++st.frame;
    if (st.mode == RunMode::Window)
        AdsSystem::RunFrame(engine, realDelta);
    else
        AdsSystem::RunFrame(engine);

    // Comes before the end tests below, so a picture due on the last frame is still taken. A
    // failed one does not stop the run.
    auto shots = st.screenshots.find(frame);
    if (shots != st.screenshots.end()) {
        for (const std::string& path : shots->second) {
            if (RenderSystem::Find()->Screenshot(path)) {
                Log::Info("Screenshot of frame " + std::to_string(frame) + " written to " + path);
            } else {
                ++st.failures;
            }
        }
    }
    // Tested before the quit request and the frame limit: a condition that comes true on the very
    // last frame counts as held.
    if (st.until && st.until->condition(st.untilArgument)) {
        st.untilHeld = true;
        Log::Info("--until " + st.o.until + " held after frame " + std::to_string(frame));
        return false;
    }
    if (engine.quitRequested()) return false;
    // With --frames 3, frames 1 and 2 return true and frame 3 returns false, so three are run.
    return st.o.frames == 0 || frame < st.o.frames;
}

int GameRun::Finish() {
    State& st = *state_;
    const bool quit = st.engine && st.engine->quitRequested();
    // The result is 1 whatever else failed, so the count is not needed; TraceCloser closes the
    // trace later.
    if (st.until && !st.untilHeld) {
        Log::Error("--until " + st.o.until + " did not hold before the run ended");
        Trace::Event("end", {{"reason", quit ? "quit" : "frames"}});
        return kRunFailed;
    }
    Trace::Event("end", {{"reason", st.untilHeld ? "until" : quit ? "quit" : "frames"}});
    // A recording or a trace with lines missing is no result to exit 0 with (the log says which).
    if (InputSystem* input = InputSystem::Active()) {
        // The failure checks here and below come after the stop or close, so they cover the final
        // writes too.
        input->StopRecording();
        if (input->recordingFailed()) ++st.failures;
    }
    Trace::Close();
    if (Trace::failed()) ++st.failures;
    return st.failures > 0 ? kRunFailed : 0;
}

namespace {

int RunGame(const Options& o) {
    GameRun run;
    if (int code = run.Start(o)) return code;

    using SteadyClock = std::chrono::steady_clock;
    auto last = SteadyClock::now();
    auto deadline = last;
    for (long frame = 1;; ++frame) {
        auto start = SteadyClock::now();
        float delta = -1;
        // Time is measured from frame start to frame start, including the sleep. The first frame
        // has no predecessor and gets 1 / --fps.
        if (run.windowed())
            delta = frame == 1 ? 1.0f / static_cast<float>(o.fps)
                               : std::chrono::duration<float>(start - last).count();
        last = start;
        if (!run.Frame(delta)) break;

        // Read anew each frame, so a changed rate takes effect at once; 0 or less means no pacing.
        if (run.windowed() && Time::targetFrameRate() > 0) {
            // Deadlines follow a fixed beat so that a slow frame is made up by the next ones; a run
            // that fell more than a frame behind starts a new beat instead of rushing.
            auto period = std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double>(1.0 / Time::targetFrameRate()));
            deadline += period;
            auto now = SteadyClock::now();
            // At 60 frames a second the period is about 16.7 ms. A 20 ms frame misses its
            // deadline, the sleep returns at once and the next frame is due at 33.3 ms. After a
            // 100 ms stall the next deadline counts from now.
            if (now > deadline + period) deadline = now;
            std::this_thread::sleep_until(deadline);
        }
    }
    return run.Finish();
}

// ---- kezo validate --------------------------------------------------------------------------------

int RunValidate(const Options& o) {
    std::vector<std::string> problems;
    // Every error line logged while checking is a problem; nothing else is printed meanwhile.
    Log::SetEcho(false);
    // The sink holds a reference to `problems`, so it is removed before that vector goes.
    int sink = Log::AddSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) problems.emplace_back(text);
    });

    EngineConfig config;
    config.assetsDir = o.assetsDir;
    config.openStore = false;
    {
        // The inner block destroys the engine while the sink is still in place, so errors logged
        // on the way down count too.
        Engine engine(config);
        const std::string assets = engine.assetsDir();
        // recursive_directory_iterator would throw on a missing folder.
        if (!fs::is_directory(assets)) {
            problems.push_back(assets + ": no such assets directory");
        } else {
            PhysicsSystem::Install(engine);
            AnimationSystem::Install(engine);
            AudioSystem::Install(engine, AudioDeviceOptions{"null", "", 44100});
            RenderSystem::Install(engine, RenderDeviceDef{});
            // A sound a scene or template names must exist: the game would play silence there.
            AudioClips::SetMissingSoundsFail(true);

            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(assets))
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    files.push_back(entry.path());
            // Directory iteration has no fixed order; sorting makes the report repeatable.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                JsonDocument doc;
                std::string error;
                if (!doc.ParseFile(file.string(), &error)) problems.push_back(error);
            }
            for (int i = 0; i < SceneManager::sceneCountInBuildSettings(); ++i) {
                std::string path = SceneManager::GetScenePathByBuildIndex(i);
                if (!fs::exists(assets + "/" + path))
                    problems.push_back(assets + "/build.json: scenes[" + std::to_string(i) + "]: " + path +
                                       " does not exist");
            }
            for (const fs::path& file : files) {
                // "templates/a/B.json" has the top folder "templates" and, with extension and
                // prefix cut, the name "a/B". generic_string keeps forward slashes, so the prefix
                // length fits on every platform.
                fs::path relative = fs::relative(file, assets);
                std::string top = relative.begin()->string();
                std::string name = relative.replace_extension().generic_string();
                if (top == "scenes") {
                    // The result is not used: only the errors logged while loading count, and the
                    // sink collects them.
                    engine.scenes().LoadNow(name.substr(std::string("scenes/").size()));
                } else if (top == "templates") {
                    Resources::LoadTemplate(name.substr(std::string("templates/").size()));
                }
            }
            for (const Validator& validator : Validators())
                validator(assets, problems);
        }
    }
    AudioClips::SetMissingSoundsFail(false);
    Log::RemoveSink(sink);
    Log::SetEcho(true);
    if (problems.empty()) {
        std::printf("kezo validate: no problems found\n");
        return 0;
    }
    std::printf("kezo validate: %zu problem%s found\n", problems.size(), problems.size() == 1 ? "" : "s");
    for (const std::string& p : problems)
        std::printf("  %s\n", p.c_str());
    return kRunFailed;
}

}  // namespace

void RegisterProgram() {
    RegisterBuiltInConditions();
    RegisterGame();
}

int RunProgram(int argc, char** argv) {
    RegisterProgram();
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "kezo: %s\n\n%s", error.c_str(), UsageText().c_str());
        return kUsageError;
    }
    // Help needs neither a log file nor assets, so it is answered first.
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (!options.logFile.empty() && !platform::Log::SetFile(options.logFile))
        return UsageError("cannot open the log file " + options.logFile);
    // Settled once for validate, the demo and the game alike.
    if (options.assetsDir.empty()) {
        options.assetsDir = Resources::DefaultAssetsDir();
        if (options.assetsDir.empty())
            return UsageError(
                "no assets folder beside the program (assets/, ../assets/ or ../share/kezo/assets/); "
                "give --assets DIR");
    }
    if (options.validate) return RunValidate(options);
    if (options.demo)
        if (int code = PrepareDemo(options)) return code;
    return RunGame(options);
}

}  // namespace kezo::app
