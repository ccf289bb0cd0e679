#include "data/CatalogueValidator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "data/GameSettings.h"
#include "data/LevelData.h"
#include "platform/anim/AnimLibrary.h"
#include "platform/audio/AudioClips.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"

namespace KEZO {
namespace {

namespace kp = kezo::platform;
namespace fs = std::filesystem;

std::string OutOfRange(int value, const char* list, size_t size) {
    return std::to_string(value) + " is out of range (" + list + " has " + std::to_string(size) + " entries)";
}

bool InRange(int value, size_t size) {
    return value >= 0 && static_cast<size_t>(value) < size;
}

// Health, damage and knock-down counts past this play as broken; speeds and distances (units per
// second, world units) past kMaxSpeed throw a body out of any level.
constexpr double kMaxStat = 100000;
constexpr double kMaxSpeed = 1000;

// 2.5, 100000, -3: a stat as a designer wrote it.
std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

}  // namespace

bool IsSensibleShopCost(int shopCost, int numberLevel) {
    if (shopCost == 0 || shopCost == 999) return true;
    if (shopCost > 0) return shopCost <= 99999;
    // levelReach never exceeds the job's level count, so a deeper lock could never open.
    return -static_cast<long>(shopCost) < numberLevel;
}

std::vector<CatalogueFault> FindCatalogueFaults(const LevelData& data,
                                                const std::vector<std::string>* buildScenes) {
    std::vector<CatalogueFault> faults;
    // `fatal`: the game would hang or abort on it, so the loader refuses the catalogue. The rest
    // the game meets with an error line and goes on (out-of-range indices are looked at where
    // they are used); `kezo validate` refuses every fault.
    auto report = [&](const std::string& field, const std::string& what, bool fatal = false) {
        faults.push_back({field, what, fatal});
    };
    const size_t jobs = data.myReskinJob.size();
    if (jobs == 0) report("myReskinJob", "no reskin job: the game has nothing to play");
    if (!InRange(data.gameSelect, jobs))
        report("gameSelect", OutOfRange(data.gameSelect, "myReskinJob", jobs));
    if (!InRange(data.gameSelect_review, jobs))
        report("gameSelect_review", OutOfRange(data.gameSelect_review, "myReskinJob", jobs));

    // A template may stay null in the catalogue while no roster slot or level uses the entry.
    std::vector<bool> charUsed(data.charData.size()), enemyUsed(data.enermyData.size());
    for (size_t j = 0; j < jobs; ++j) {
        const Reskin_job& job = data.myReskinJob[j];
        const std::string at = "myReskinJob[" + std::to_string(j) + "]";
        const int numberLevel = job.myReskin_Job_Setting.NumberLevel;

        if (job.playerListLeng < 0 || static_cast<size_t>(job.playerListLeng) > job.playerList.size())
            report(at + ".playerListLeng",
                   std::to_string(job.playerListLeng) + " is more than playerList's " +
                       std::to_string(job.playerList.size()) + " entries (or negative)");
        for (size_t k = 0; k < job.playerList.size(); ++k) {
            const PlayerList& slot = job.playerList[k];
            const std::string slotAt = at + ".playerList[" + std::to_string(k) + "]";
            if (!InRange(slot.charName, data.charData.size()))
                report(slotAt + ".charName", OutOfRange(slot.charName, "charData", data.charData.size()));
            else
                charUsed[slot.charName] = true;
            if (!IsSensibleShopCost(slot.shopCost, numberLevel))
                report(slotAt + ".shopCost",
                       std::to_string(slot.shopCost) +
                           " is not 0 (free), 999 (ad), a price from 1 to 99999, or a level lock -n below "
                           "NumberLevel " +
                           std::to_string(numberLevel));
        }

        // The level selection makes a button and the roster a list for every level, at once.
        if (numberLevel < 1 || numberLevel > kMaxLevels)
            report(at + ".myReskin_Job_Setting.NumberLevel",
                   std::to_string(numberLevel) + " is outside 1 to " + std::to_string(kMaxLevels), true);
        else if (job.enemy_Level_Scene.size() < static_cast<size_t>(numberLevel))
            report(at + ".enemy_Level_Scene", "has " + std::to_string(job.enemy_Level_Scene.size()) +
                                                  " entries but NumberLevel is " +
                                                  std::to_string(numberLevel));

        for (size_t i = 0; i < job.enemy_Level_Scene.size(); ++i) {
            const Enemy_Level_Scene& level = job.enemy_Level_Scene[i];
            const std::string levelAt = at + ".enemy_Level_Scene[" + std::to_string(i) + "]";
            if (!InRange(level.sceneName, data.mapData.size())) {
                report(levelAt + ".sceneName", OutOfRange(level.sceneName, "mapData", data.mapData.size()));
            } else if (buildScenes) {
                const std::string& scene = data.mapData[level.sceneName];
                if (std::find(buildScenes->begin(), buildScenes->end(), scene) == buildScenes->end())
                    report(levelAt + ".sceneName", "map scene '" + scene + "' (mapData[" +
                                                       std::to_string(level.sceneName) +
                                                       "]) is not in the build list");
            }
            if (!InRange(level.music, data.musicClip.size()))
                report(levelAt + ".music", OutOfRange(level.music, "musicClip", data.musicClip.size()));

            // The roster fills empty upper tiers from the tier below, so every pool of the level
            // exists exactly when its group fields a tier-1 enemy.
            int tierOne = 0;
            for (size_t e = 0; e < data.enermyData.size(); ++e) {
                const EnemyData& enemy = data.enermyData[e];
                if (enemy.Group1 != level.enemyGroup && enemy.Group2 != level.enemyGroup) continue;
                if (enemy.ThongSo_Enemy.Level >= 1 && enemy.ThongSo_Enemy.Level <= 4) enemyUsed[e] = true;
                if (enemy.ThongSo_Enemy.Level == 1) ++tierOne;
            }
            if (tierOne == 0)
                report(levelAt + ".enemyGroup", "group " + std::to_string(level.enemyGroup) +
                                                    " fields no tier-1 enemy in enermyData, so the level's "
                                                    "tier pools stay empty");
        }
    }
    // Stats are written onto templates and fought with: a fighter or enemy without health, a
    // negative speed or damage, a defend chance that is no percentage play as nonsense, and the
    // roster adds to a fighter's power (its sums must stay inside an int).
    auto stat = [&](const std::string& field, double value, double lo, double hi, bool fatal = false) {
        if (!(value >= lo && value <= hi))
            report(field, NumberText(value) + " is outside " + NumberText(lo) + " to " + NumberText(hi),
                   fatal);
    };
    for (size_t c = 0; c < data.charData.size(); ++c) {
        const CharacterData& f = data.charData[c];
        const std::string at = "charData[" + std::to_string(c) + "].";
        stat(at + "MaxHP", f.MaxHP, 1, kMaxStat);
        stat(at + "Power", f.Power, 0, kMaxStat, f.Power > kMaxStat);
        stat(at + "Speed", f.Speed, 0, kMaxSpeed);
        stat(at + "Jump", f.Jump, 0, kMaxSpeed);
    }
    for (size_t e = 0; e < data.enermyData.size(); ++e) {
        const Enemy_Para& p = data.enermyData[e].ThongSo_Enemy;
        const std::string at = "enermyData[" + std::to_string(e) + "].ThongSo_Enemy.";
        stat(at + "MaxHp", p.MaxHp, 1, kMaxStat);
        stat(at + "WalkSpeed", p.WalkSpeed, 0, kMaxSpeed);
        stat(at + "Damage_Attack1", p.Damage_Attack1, 0, kMaxStat);
        stat(at + "Damage_Attack2", p.Damage_Attack2, 0, kMaxStat);
        stat(at + "Damage_Attack3", p.Damage_Attack3, 0, kMaxStat);
        stat(at + "HitZ_Range", p.HitZ_Range, 0, kMaxSpeed);
        stat(at + "DefendChance", p.DefendChance, 0, 100);
    }
    for (size_t j = 0; j < jobs; ++j) {
        const Reskin_job_Setting& s = data.myReskinJob[j].myReskin_Job_Setting;
        const std::string at = "myReskinJob[" + std::to_string(j) + "].myReskin_Job_Setting.";
        stat(at + "KnockDown_Hit_P", s.KnockDown_Hit_P, 1, kMaxStat);
        stat(at + "KnockDown_Hit_E", s.KnockDown_Hit_E, 1, kMaxStat);
        stat(at + "KnockDown_UP_P", s.KnockDown_UP_P, 0, kMaxSpeed);
        stat(at + "KnockDown_UP_E", s.KnockDown_UP_E, 0, kMaxSpeed);
        stat(at + "KnockDown_Force_P", s.KnockDown_Force_P, 0, kMaxSpeed);
        stat(at + "KnockDown_Force_E", s.KnockDown_Force_E, 0, kMaxSpeed);
    }

    for (size_t c = 0; c < charUsed.size(); ++c)
        if (charUsed[c] && !data.charData[c].Prefab)
            report("charData[" + std::to_string(c) + "].Prefab",
                   "no template, and a roster slot shows this fighter");
    for (size_t e = 0; e < enemyUsed.size(); ++e)
        if (enemyUsed[e] && !data.enermyData[e].Prefab)
            report("enermyData[" + std::to_string(e) + "].Prefab",
                   "no template, and a level's enemy pool holds it");
    return faults;
}

std::vector<std::string> CheckCatalogue(const LevelData& data, const std::vector<std::string>& buildScenes,
                                        const std::string& file) {
    std::vector<std::string> problems;
    for (const CatalogueFault& f : FindCatalogueFaults(data, &buildScenes))
        problems.push_back(file + ": " + f.field + ": " + f.what);
    return problems;
}

namespace {

// Music is written by sound name; a missing sound only plays silence in the game, so it is
// looked for here.
void CheckMusicNames(const std::string& path, std::vector<std::string>& problems) {
    kp::JsonDocument doc;
    if (!doc.ParseFile(path, nullptr)) return;  // the record reader reports the shape
    const kp::JsonRef clips = doc.root().find("musicClip");
    for (size_t i = 0; i < clips.size(); ++i) {
        if (!clips[i].isString()) continue;
        std::string error;
        if (!kp::AudioClips::TryLoad(clips[i].asString(), &error))
            problems.push_back(path + ": musicClip[" + std::to_string(i) + "]: " + error);
    }
}

// Hits, weapons and pickups name their sound by an entry of the AudioPlayer's list; a name that
// is not there plays nothing ("no sfx found with name"). These members hold such names.
bool IsSfxMember(const std::string& key) {
    return key == "hitSFX" || key == "useSound" || key == "breakSound" || key == "sfx" || key == "SFX";
}

void CheckSfxNamesIn(kp::JsonRef v, const std::string& path, const std::set<std::string>& names,
                     const std::string& file, std::vector<std::string>& problems) {
    if (v.isObject()) {
        for (const std::string& key : v.keys()) {
            const kp::JsonRef child = v.find(key);
            const std::string at = path.empty() ? key : path + "." + key;
            if (IsSfxMember(key) && child.isString() && !child.asString().empty() &&
                !names.contains(child.asString()))
                problems.push_back(file + ": " + at + ": sfx '" + child.asString() +
                                   "' is no entry of the AudioPlayer template's AudioList");
            CheckSfxNamesIn(child, at, names, file, problems);
        }
    } else if (v.isArray()) {
        for (size_t i = 0; i < v.size(); ++i)
            CheckSfxNamesIn(v[i], path + "[" + std::to_string(i) + "]", names, file, problems);
    }
}

void CheckSfxNames(const std::string& assetsDir, std::vector<std::string>& problems) {
    kp::JsonDocument player;
    if (!player.ParseFile(assetsDir + "/templates/AudioPlayer.json", nullptr)) return;
    std::set<std::string> names;
    const kp::JsonRef components = player.root().find("components");
    for (size_t c = 0; c < components.size(); ++c) {
        const kp::JsonRef list = components[c].find("AudioList");
        for (size_t i = 0; i < list.size(); ++i)
            names.insert(list[i].find("name").asString());
    }
    if (names.empty()) return;
    std::vector<fs::path> files;
    for (const char* folder : {"templates", "scenes"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(assetsDir + "/" + folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        kp::JsonDocument doc;
        if (!doc.ParseFile(file.string(), nullptr)) continue;  // the scene loader reports it
        CheckSfxNamesIn(doc.root(), "", names, file.string(), problems);
    }
}

// A template broken once is reported by every record that points at it; one line is enough.
void RemoveRepeats(std::vector<std::string>& problems) {
    std::vector<std::string> seen;
    std::vector<std::string> kept;
    for (std::string& p : problems) {
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        seen.push_back(p);
        kept.push_back(std::move(p));
    }
    problems = std::move(kept);
}

}  // namespace

void ValidateGameAssets(const std::string& assetsDir, std::vector<std::string>& problems) {
    if (fs::is_directory(assetsDir + "/sounds"))
        for (std::string& p : kp::AudioClips::Validate(assetsDir + "/sounds"))
            problems.push_back(std::move(p));
    if (fs::is_directory(assetsDir + "/anim")) {
        kp::AnimLibrary anim(assetsDir + "/anim");
        for (std::string& p : anim.ValidateAll())
            problems.push_back(std::move(p));
    }

    CheckSfxNames(assetsDir, problems);

    // A folder with neither game data asset holds engine assets only (a test fixture, an extra
    // folder); once one is there the game needs both.
    const std::string catalogue = assetsDir + "/data/" + LevelData::ResourceName + ".json";
    const std::string settings = assetsDir + "/data/" + GameSettings::ResourceName + ".json";
    if (!fs::exists(catalogue) && !fs::exists(settings)) {
        RemoveRepeats(problems);
        return;
    }
    std::string error;
    if (auto values = kp::Resources::LoadAsset<GameSettings>(GameSettings::ResourceName, &error)) {
        // The ranges the game relies on: the engine holds the time scale to 0..100 and a frame
        // rate to 1..1000; outside them the game would not run as authored.
        if (!(values->timeScale > 0 && values->timeScale <= 100))
            problems.push_back(settings + ": timeScale: " + std::to_string(values->timeScale) +
                               " is outside 0 (exclusive) to 100");
        if (values->framerate < 1 || values->framerate > 1000)
            problems.push_back(settings + ": framerate: " + std::to_string(values->framerate) +
                               " is outside 1 to 1000");
        for (auto [name, volume] :
             {std::pair{"MusicVolume", values->MusicVolume}, std::pair{"SFXVolume", values->SFXVolume}})
            if (!(volume >= 0 && volume <= 1))
                problems.push_back(settings + ": " + name + ": " + std::to_string(volume) +
                                   " is outside 0 to 1");
    } else {
        problems.push_back(error);
    }

    error.clear();
    std::shared_ptr<LevelData> data = kp::Resources::LoadAsset<LevelData>(LevelData::ResourceName, &error);
    if (!data) {
        problems.push_back(error.empty() ? catalogue + ": cannot be read" : error);
        RemoveRepeats(problems);
        return;
    }
    CheckMusicNames(catalogue, problems);
    std::vector<std::string> scenes;
    for (int i = 0; i < kp::SceneManager::sceneCountInBuildSettings(); ++i)
        scenes.push_back(fs::path(kp::SceneManager::GetScenePathByBuildIndex(i)).stem().string());
    for (std::string& p : CheckCatalogue(*data, scenes, catalogue))
        problems.push_back(std::move(p));
    RemoveRepeats(problems);
}

}  // namespace KEZO
