/*
 * Prepares and reports an unattended run of the game. PrepareDemo runs before the engine is used:
 * it fills the options still open, and writes a file of menu taps whose last tap lands on the x
 * that LevelOneButtonX works out from the level data. StartDemo later adds DemoProgress to the
 * engine, which reads the wave system, the player's health and the victory flag at each frame's
 * end and prints a line when something changed. The two halves share nothing but the Options.
 */
#include "app/Demo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/Options.h"
#include "data/CatalogueValidator.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/RenderDevice.h"
#include "player/HealthSystem.h"

namespace kezo::app {
namespace {

namespace fs = std::filesystem;
using platform::Log;

constexpr const char* kOutDir = "out";
constexpr long kDemoFrames = 60L * 60L * 5L;  // five minutes of game time at 60 frames a second
constexpr long kShotEvery = 600;

// A count read from the data file: a whole number from `lo` to `hi`, or `fallback` when the member
// is absent. Anything else (a fraction, text, a number past the range, which a cast to int would
// wrap into some other value) is reported and gives `fallback` too.
int CountIn(platform::JsonRef value, const std::string& what, int lo, int hi, int fallback) {
    if (!value.valid()) return fallback;
    // The range is checked on the value asInt returns, before the cast, so the cast to int can't
    // change it.
    if (value.isInteger() && value.asInt() >= lo && value.asInt() <= hi)
        return static_cast<int>(value.asInt());
    Log::Warning("kezo --demo: data/LevelData.json: " + what + ": " + value.dump() +
                 " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                 "; the demo takes " + std::to_string(fallback));
    return fallback;
}

}  // namespace

int LevelOneButtonX(const std::string& assetsDir) {
    int levels = 30;
    platform::JsonDocument doc;
    std::string error;
    if (doc.ParseFile(assetsDir + "/data/LevelData.json", &error) && doc.root().isObject()) {
        const platform::JsonRef root = doc.root();
        const platform::JsonRef jobs = root.find("myReskinJob");
        const int jobCount = jobs.isArray() ? static_cast<int>(std::min<size_t>(jobs.size(), INT_MAX)) : 0;
        // With no jobs the upper bound is still 0, so job is 0, the test below fails and the count
        // stays 30.
        const int job = CountIn(root.find("gameSelect"), "gameSelect", 0, std::max(jobCount - 1, 0), 0);
        if (job < jobCount) {
            const std::string at =
                "myReskinJob[" + std::to_string(job) + "].myReskin_Job_Setting.NumberLevel";
            levels = CountIn(jobs[static_cast<size_t>(job)].find("myReskin_Job_Setting").find("NumberLevel"),
                             at, 1, KEZO::kMaxLevels, levels);
        }
    }
    // A row holds at most 8 buttons, so any count from 8 up gives the same x.
    const int columns = std::clamp(levels, 1, 8);
    // Works in a 1920-wide layout centred on 960: buttons 130 wide with gaps of 24, and 65 is half
    // a button. For 8 columns the row is 1208 wide, so the first centre is 960 - 604 + 65 = 421.
    const double firstX = 960.0 - (columns * 130 + (columns - 1) * 24) / 2.0 + 65.0;
    // Scales 1920 down to 1280 and rounds to the nearest pixel: 421 becomes 281, and a single
    // level gives 640.
    return static_cast<int>(firstX * 2.0 / 3.0 + 0.5);
}

namespace {

// Taps on the 1280x720 screen (origin bottom-left): the first fighter, FIGHT, then level 1, at
// frames the headless clock reaches with each screen shown.
bool WriteMenuTaps(const std::string& path, int levelX) {
    std::ofstream out(path);
    if (!out) return false;
    struct Tap {
        long frame;
        int x, y;
    };
    // Each tap lasts two frames, so the first begins at frame 240 and ends at 242. Only the x of
    // the level tap varies; the other positions are fixed and must follow the menu layout.
    for (Tap t : {Tap{240, 240, 513}, Tap{330, 1025, 167}, Tap{450, levelX, 517}}) {
        out << "{\"frame\": " << t.frame << ", \"touch\": 0, \"x\": " << t.x << ", \"y\": " << t.y
            << ", \"phase\": \"began\"}\n";
        out << "{\"frame\": " << t.frame + 2 << ", \"touch\": 0, \"x\": " << t.x << ", \"y\": " << t.y
            << ", \"phase\": \"ended\"}\n";
    }
    return static_cast<bool>(out);
}

// Prints the level's progress once a second of game time and whenever the wave changes.
class DemoProgress : public platform::EngineSystem {
  public:
    void EndFrame() override {
        const KEZO::EnemyWaveSystem* waves = KEZO::EnemyWaveSystem::instance.get();
        // Without a wave system, nothing is printed.
        if (!waves) return;
        const int wave = waves->currentWave;
        const int total = static_cast<int>(waves->EnemyWaves.size());
        size_t left = 0;
        // Sums the lists from the current wave onward; a negative wave counts as the first,
        // because the index is unsigned.
        for (size_t w = static_cast<size_t>(std::max(wave, 0)); w < waves->EnemyWaves.size(); ++w)
            left += waves->EnemyWaves[w].EnemyList.size();
        int hp = -1, maxHp = -1;
        if (platform::GameObject* player = platform::FindWithTag("Player"))
            if (const KEZO::HealthSystem* health = player->GetComponent<KEZO::HealthSystem>()) {
                // Both values stay -1 when there is no tagged player or it has no health
                // component.
                hp = health->CurrentHp;
                maxHp = health->MaxHp;
            }
        const float now = platform::Time::time();
        const bool won = KEZO::GameManager::instance && KEZO::GameManager::instance->isVictory;
        // A health change or the victory also prints at once; otherwise a line waits until a
        // second has passed since the last one.
        if (wave == lastWave_ && hp == lastHp_ && now < nextPrint_ && won == lastWon_) return;
        lastWave_ = wave;
        lastHp_ = hp;
        lastWon_ = won;
        nextPrint_ = now + 1.0f;
        // The wave index starts at 0 and is shown from 1, capped at the total: index 3 of 3 waves
        // still prints 3/3.
        std::printf("demo: %6.1f s  %s  wave %d/%d  enemies left %zu  health %d/%d%s\n", now,
                    platform::SceneManager::GetActiveScene().name.c_str(), std::min(wave + 1, total), total,
                    left, hp, maxHp, won ? "  LEVEL CLEARED" : "");
        std::fflush(stdout);
    }

  private:
    int lastWave_ = -2;
    int lastHp_ = -2;
    bool lastWon_ = false;
    float nextPrint_ = 0.0f;
};

}  // namespace

void StartDemo(platform::Engine& engine, const Options& o) {
    if (o.demo) engine.AddSystem(std::make_unique<DemoProgress>());
}

int PrepareDemo(Options& o) {
    o.bot = true;
    std::error_code ec;
    fs::create_directories(kOutDir, ec);
    // An explicit rendering choice is kept; only an open one is settled by trying to create a
    // small offscreen device. Without the output folder the run goes headless, as screenshots
    // would have nowhere to go.
    if (!o.headless && !o.offscreen) {
        platform::RenderDeviceDef probe;
        probe.mode = platform::RenderMode::Offscreen;
        probe.width = 64;
        probe.height = 36;
        if (!ec && platform::RenderDevice::Create(probe)) {
            o.offscreen = true;
        } else {
            o.headless = true;
            std::printf("demo: %s; running headless\n",
                        ec ? ("cannot create " + std::string(kOutDir) + "/: " + ec.message()).c_str()
                           : "no offscreen rendering on this machine");
        }
    }
    // A run given its own length plays exactly that long; otherwise it ends when level 1 is won.
    if (o.frames == 0) {
        // Must come before the screenshot list, whose loop runs up to this limit. An end condition
        // already given is kept.
        o.frames = kDemoFrames;
        if (o.until.empty()) o.until = "level-complete";
    }
    if (o.inputFile.empty()) {
        const std::string taps = (fs::path(kOutDir) / "demo_menu_taps.jsonl").string();
        if (!WriteMenuTaps(taps, LevelOneButtonX(o.assetsDir))) {
            std::fprintf(stderr, "kezo --demo: cannot write the menu taps to %s\n", taps.c_str());
            return 1;
        }
        o.inputFile = taps;
    }
    if (o.offscreen && o.screenshots.empty()) {
        for (long frame : {200L, 400L})
            o.screenshots.push_back(
                {frame, std::string(kOutDir) + "/demo_menu_" + std::to_string(frame) + ".png"});
        // The default 18000 frames give 30 shots here, from 600 to 18000, besides the two of the
        // menu.
        for (long frame = 600; frame <= o.frames; frame += kShotEvery)
            o.screenshots.push_back(
                {frame, std::string(kOutDir) + "/demo_" + std::to_string(frame) + ".png"});
        std::printf("demo: offscreen rendering; screenshots go to %s/\n", kOutDir);
    } else if (o.headless) {
        std::printf("demo: headless, so no screenshots\n");
    }
    std::printf("demo: boot, menu (scripted taps), level 1 played by the bot; up to %ld frames\n", o.frames);
    std::fflush(stdout);
    return 0;
}

}  // namespace kezo::app
