#include "app/Game.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "app/Bot.h"
#include "app/Demo.h"
#include "app/GameLink.h"
#include "app/Options.h"
#include "app/TraceRun.h"
#include "boot/AdAssetsValidator.h"
#include "boot/SceneNamesValidator.h"
#include "data/CatalogueValidator.h"
#include "data/GLOBAL_VALUE.h"
#include "data/GlobalPlayerData.h"
#include "data/LevelData.h"
#include "platform/ads/AdsSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "player/InputManager.h"

namespace kezo::app {
namespace {

namespace kp = kezo::platform;
using KEZO::LevelData;

// --fighter NAME: the template "Player/NAME" (or NAME itself when it names a template) becomes the
// chosen fighter, with its catalogue name when the catalogue lists it; false when there is none.
bool ChooseFighter(const std::string& fighter) {
    std::string error;
    kp::GameObject* chosen = kp::Resources::LoadTemplate("Player/" + fighter, &error);
    if (!chosen) chosen = kp::Resources::LoadTemplate(fighter, &error);
    if (!chosen) return false;
    KEZO::GlobalPlayerData::Player1Prefab = chosen;
    if (std::shared_ptr<LevelData> data = LevelData::Load()) {
        for (const KEZO::CharacterData& c : data->charData)
            if (c.Prefab.get() == chosen || c.name == chosen->name())
                KEZO::GlobalPlayerData::PlayerName = c.NameOnGame.empty() ? c.name : c.NameOnGame;
    }
    return true;
}

// --job N: the catalogue reports job N as its gameSelect from now on; "" when it was applied,
// else why not.
std::string ChooseJob(const std::string& text) {
    size_t used = 0;
    long n = -1;
    try {
        n = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size() || n < 0) return "expected a job number (0 or more)";
    std::shared_ptr<LevelData> data = LevelData::Load();
    if (!data) return "LevelData: the catalogue cannot be loaded";
    if (n >= static_cast<long>(data->myReskinJob.size()) || !data->HasJob(static_cast<int>(n)))
        return "LevelData: myReskinJob has no entry " + text + " (it has " +
               std::to_string(data->myReskinJob.size()) + ")";
    LevelData::SelectJob(static_cast<int>(n));
    return "";
}

// The ad host joins every run before the first scene, after the platform systems, so that a
// frame's input is read before the ad host looks at it.
void StartAds(kp::Engine&, const Options&) {
    kp::AdsSystem::Get();
}

// The trace watcher, then --job before --level, so the level's scene is taken from the chosen job.
void StartLevelOptions(kp::Engine& engine, const Options& options) {
    KEZO::TraceRun::Install(engine);
    SetFirstScene("");
    // Before anything reads the catalogue's job, --level among them.
    LevelData::SelectJob(-1);
    if (!options.job.empty()) {
        const std::string why = ChooseJob(options.job);
        if (!why.empty()) {
            FailStartup("--job " + options.job + ": " + why);
            return;
        }
    }
    if (options.level > 0) {
        // As level selection does: the level is stored before its scene loads.
        KEZO::GLOBAL_VALUE::currentLevel(options.level);
        if (options.scene.empty()) {
            std::string why;
            const std::string scene = KEZO::TraceRun::LevelScene(options.level, &why);
            if (scene.empty()) FailStartup("--level " + std::to_string(options.level) + ": " + why);
            SetFirstScene(scene);
        }
    }
    if (!options.fighter.empty() && !ChooseFighter(options.fighter))
        FailStartup("--fighter " + options.fighter + ": no fighter template assets/templates/Player/" +
                    options.fighter + ".json");
}

// After the hub's phone-like start, desktop runs poll the keyboard and a connected game controller
// again, except touch-only runs.
void StartDesktopInput(kp::Engine&, const Options& options) {
    KEZO::InputManager::desktopKeyboardAndJoypad = !options.touchOnly;
}

void StartBot(kp::Engine& engine, const Options& options) {
    if (!options.bot) return;
    if (options.touchOnly)
        kp::Log::Warning(
            "--bot plays with the keyboard, which --touch-only switches off; the bot has no effect");
    KEZO::FighterBot::Def def;
    def.seed = static_cast<uint32_t>(options.seed);
    KEZO::FighterBot::Install(engine, def);
}

}  // namespace

void RegisterGame() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    RegisterGameStartup(StartDemo);
    RegisterGameStartup(StartBot);
    RegisterGameStartup(StartLevelOptions);
    RegisterGameStartup(StartDesktopInput);
    RegisterGameStartup(StartAds);

    RegisterUntilCondition("level-complete", false, "the level is complete", [](const std::string&) {
        const KEZO::TraceRun* run = KEZO::TraceRun::Find();
        return run && run->levelCompleted();
    });
    RegisterUntilCondition("levels-won", true, "NAME levels were won in this run (a number)",
                           [](const std::string& count) {
                               const KEZO::TraceRun* run = KEZO::TraceRun::Find();
                               return run && std::to_string(run->levelsWon()) == count;
                           });
    RegisterUntilCondition("game-over", false, "the game-over screen is up", [](const std::string&) {
        const KEZO::TraceRun* run = KEZO::TraceRun::Find();
        return run && run->gameOver();
    });

    RegisterValidator(KEZO::ValidateGameAssets);
    RegisterValidator(PelkMobileAds::ValidateAdAssets);
    RegisterValidator(PelkMobileAds::ValidateSceneNames);
}

}  // namespace kezo::app
