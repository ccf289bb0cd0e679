#pragma once
// The game catalogue: every fighter, enemy type, map scene and music clip of the build, and the
// reskin jobs, of which `myReskinJob[gameSelect]` is the one this build plays. Read-only authored
// content, loaded from the data asset "LevelData" and shared by every consumer.
//
// Indexing rules: level i (1-based) of a job is `enemy_Level_Scene[i - 1]`; its scene is
// `mapData[sceneName]`, its music `musicClip[music]`. Roster slot k (k < playerListLeng) shows
// `charData[playerList[k].charName]`. Out-of-range indices are authoring errors, not guarded.
//
// In data files templates are written {"template": "Player/Fighter1"} (or null) and audio clips
// by sound name (or null).
#include <memory>
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
class GameObject;
class AudioClip;
}  // namespace kezo::platform

namespace KEZO {

struct SoundThemes_Data {
    std::string name;
    std::shared_ptr<kp::AudioClip> Sound;

    static void Reflect(kp::RecordBuilder<SoundThemes_Data>& r);
};

// One fighter.
struct CharacterData {
    std::string name;        // designer's label
    std::string CharID;      // designer's identifier; not read by the game
    std::string NameOnGame;  // display name; empty: the roster derives it from the template's name
    kp::Ref<kp::GameObject> Prefab;
    std::string GhiChu;
    int MaxHP = 20;      // maximum and starting health
    int Power = 2;       // base attack damage
    float Speed = 2.5f;  // walking speed, units per second
    float Jump = 12.0f;  // jump force

    static void Reflect(kp::RecordBuilder<CharacterData>& r);
};

// Stats of an enemy type, written onto its template before it is spawned.
struct Enemy_Para {
    std::string GhiChu;
    int Level = 1;  // tier 1, 2, 3 or 4 (boss); any other value keeps the type out of every roster
    int MaxHp = 20;
    float WalkSpeed = 1.2f;  // units per second
    int Damage_Attack1 = 1;
    int Damage_Attack2 = 2;
    int Damage_Attack3 = 2;
    float HitZ_Range = 2.0f;     // depth range of the enemy's hits, world units
    float DefendChance = 15.0f;  // handed to the enemy AI

    static void Reflect(kp::RecordBuilder<Enemy_Para>& r);
};

// One enemy type.
struct EnemyData {
    std::string name;     // looked up by name by the roster
    std::string enemyID;  // not read by the game
    kp::Ref<kp::GameObject> Prefab;
    Enemy_Para ThongSo_Enemy;
    int Group1 = 0;  // a level whose enemyGroup equals either group may field the type
    int Group2 = 0;

    static void Reflect(kp::RecordBuilder<EnemyData>& r);
};

// Game-wide switches and tuning of one reskin job.
struct Reskin_job_Setting {
    bool isPickupGame = false;       // authoring mark; each level scene carries its own flag
    bool isReviveEnable = true;      // authoring mark; revive depends on ad availability only
    int CameraPos = 1;               // 0 normal placement, 1 pick-up-game placement, other: untouched
    int KnockDown_Hit_P = 1;         // player: hits in a row that knock the fighter down
    float KnockDown_UP_P = 4.0f;     // player: upward launch speed, units per second
    float KnockDown_Force_P = 3.0f;  // player: backward launch speed, units per second
    int KnockDown_Hit_E = 2;         // enemies: hits in a row that knock an enemy down
    float KnockDown_UP_E = 4.0f;
    float KnockDown_Force_E = 3.0f;
    int NumberLevel = 30;

    static void Reflect(kp::RecordBuilder<Reskin_job_Setting>& r);
};

// One roster slot. shopCost: 0 free, 999 unlocked by a rewarded ad, other positive values a
// price in diamonds, -n locked until levelReach exceeds n.
struct PlayerList {
    int charName = 0;  // index into charData
    int shopCost = 0;

    static void Reflect(kp::RecordBuilder<PlayerList>& r);
};

// One level of a job.
struct Enemy_Level_Scene {
    int sceneName = 0;   // index into mapData
    int enemyGroup = 0;  // matched against EnemyData Group1 and Group2
    int music = 0;       // index into musicClip

    static void Reflect(kp::RecordBuilder<Enemy_Level_Scene>& r);
};

// One game configuration.
struct Reskin_job {
    std::string GameName;
    std::string GhiChú;
    Reskin_job_Setting myReskin_Job_Setting;
    std::vector<PlayerList> playerList;                // in roster order
    int playerListLeng = 0;                            // entries of playerList the roster shows
    std::vector<Enemy_Level_Scene> enemy_Level_Scene;  // at least NumberLevel entries

    static void Reflect(kp::RecordBuilder<Reskin_job>& r);
};

// The enemy pools of one level by tier; built at run time by the roster, never authored.
struct Enemy_List_4_Level {
    std::vector<kp::Ref<kp::GameObject>> LV1_Enemy;
    std::vector<kp::Ref<kp::GameObject>> LV2_Enemy;
    std::vector<kp::Ref<kp::GameObject>> LV3_Enemy;
    std::vector<kp::Ref<kp::GameObject>> Boss_Enemy;

    static void Reflect(kp::RecordBuilder<Enemy_List_4_Level>& r);
};

struct LevelData {
    static constexpr const char* ResourceName = "LevelData";

    std::vector<std::string> strTabsName;            // section labels, rebuilt on every Load
    std::vector<std::string> strGameName;            // game slot labels, rebuilt on every Load
    std::vector<SoundThemes_Data> mySoundThemeData;  // authoring list
    std::vector<CharacterData> charData;
    std::vector<EnemyData> enermyData;
    std::vector<std::string> enemyGroup;  // authoring list
    std::vector<std::string> mapData;     // scene names of the level maps
    std::vector<std::shared_ptr<kp::AudioClip>> musicClip;
    std::vector<std::string> musicName;  // authoring list
    std::vector<std::string> musicID;    // authoring list
    std::vector<int> fixID;              // authoring list
    int gameSelect = 0;                  // index into myReskinJob of the job this build plays
                                         // (or the job SelectJob names, once Load has run)
    int gameSelect_review = 0;           // kept in the catalogue; job selection never reads it
    std::vector<Reskin_job> myReskinJob;

    // The authored `gameSelect`, kept while a SelectJob override stands in for it (-1 until the
    // first Load). Not part of the asset.
    int shippedGameSelect = -1;

    // The shared catalogue loaded from the asset "LevelData" (the same instance on every call),
    // with its label arrays rebuilt; nullptr, with an error line naming the file and member,
    // when the asset is missing or broken.
    static std::shared_ptr<LevelData> Load();
    // Replaces both label arrays with fresh ones: six section labels, fifteen game labels.
    void RebuildLabels();

    // Makes every later Load report job `job` as `gameSelect`, so that all readers of the
    // catalogue play the same job (a desktop run's --job); a negative value restores the shipped
    // `gameSelect`. The index is not checked here: HasJob tells whether the catalogue has it.
    static void SelectJob(int job);
    // The job SelectJob chose, or -1 when the shipped `gameSelect` is played.
    static int SelectedJob();
    // True when `job` indexes an entry of `myReskinJob`.
    bool HasJob(int job) const { return job >= 0 && job < static_cast<int>(myReskinJob.size()); }

    static void Reflect(kp::RecordBuilder<LevelData>& r);
};

}  // namespace KEZO
