#pragma once
// The names of the gameplay sound effects. The text of a value is the name of its entry in the
// audio player's library, so code that plays an effect by enumerator plays it by that text.
#include <string>

#include "platform/core/TypeInfo.h"

namespace KEZO {

enum class SFX_Clip {
    DefaultHit = 0,
    GroundPunchHit = 1,
    HeavyHit = 2,
    DefendHit = 3,
    Drop = 4,
    ItemPickup = 5,
    Music = 6,
    Land = 7,
    Whoosh = 8,
    ButtonStart = 9,
    DrumBarrelHit = 10,
    CrateHit = 11,
    FootStep = 12,
    FireLoop = 13,
    PlayerDeath = 14,
    PlayerDeath_F = 15,
    PlayerJump = 16,
    PlayerJump_F = 17,
    PlayerLand = 18,
    PlayerLand_F = 19,
    PlayerHit = 20,
    PlayerHit_F = 21,
    PlayerKnockDownVoice = 22,
    PlayerKnockDownVoice_F = 23,
    Player_Ahh_F = 24,
    Player_Ahh = 25,
    Player_Ahh_Zombie = 26,
    Player_Ahh_Zombie_F = 27,
    EnemyGroundPunchHit = 28,
    EnemyGroundPunchHit_F = 29,
    EnemyKnockDownHit = 30,
    EnemyKnockDownHit_F = 31,
    EnemyDeath = 32,
    EnemyDeath_F = 33,
    EnemyDeath_Zombie = 34,
    KnifeHit = 35,
    HandPointer = 36,
    CharSelect = 37,
    GunShot = 38,
    GunEmpty = 39,
    BulletHit = 40,
    BaseballBatHit = 41,
    BaseballBatBreak = 42,
};

// Number of SFX_Clip values (they run from 0 without gaps).
constexpr int SFX_Clip_Count = 43;

// The effect name of a value ("Whoosh" for SFX_Clip::Whoosh); its number for a value outside
// the enumeration.
std::string ToString(SFX_Clip clip);

}  // namespace KEZO

// Fields of type SFX_Clip are written by name in scenes and templates ("SFX_Ahh": "Player_Ahh").
KEZO_ENUM_NAMES(KEZO::SFX_Clip, {"DefaultHit", 0}, {"GroundPunchHit", 1}, {"HeavyHit", 2}, {"DefendHit", 3},
                {"Drop", 4}, {"ItemPickup", 5}, {"Music", 6}, {"Land", 7}, {"Whoosh", 8}, {"ButtonStart", 9},
                {"DrumBarrelHit", 10}, {"CrateHit", 11}, {"FootStep", 12}, {"FireLoop", 13},
                {"PlayerDeath", 14}, {"PlayerDeath_F", 15}, {"PlayerJump", 16}, {"PlayerJump_F", 17},
                {"PlayerLand", 18}, {"PlayerLand_F", 19}, {"PlayerHit", 20}, {"PlayerHit_F", 21},
                {"PlayerKnockDownVoice", 22}, {"PlayerKnockDownVoice_F", 23}, {"Player_Ahh_F", 24},
                {"Player_Ahh", 25}, {"Player_Ahh_Zombie", 26}, {"Player_Ahh_Zombie_F", 27},
                {"EnemyGroundPunchHit", 28}, {"EnemyGroundPunchHit_F", 29}, {"EnemyKnockDownHit", 30},
                {"EnemyKnockDownHit_F", 31}, {"EnemyDeath", 32}, {"EnemyDeath_F", 33},
                {"EnemyDeath_Zombie", 34}, {"KnifeHit", 35}, {"HandPointer", 36}, {"CharSelect", 37},
                {"GunShot", 38}, {"GunEmpty", 39}, {"BulletHit", 40}, {"BaseballBatHit", 41},
                {"BaseballBatBreak", 42})
