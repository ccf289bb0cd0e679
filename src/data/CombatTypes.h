#pragma once
// The combat vocabulary every unit, weapon, projectile and breakable speaks: unit states, input
// actions, facings, the enemy AI's range and tactic classes, weapon wear modes, and the layer,
// tag and message names the combat code relies on.
//
// World axes: Y up, the level runs along X, depth is Z, and the level camera looks along -Z, so
// screen-right is world -X. A facing DIRECTION is a signed factor along X (see CombatGeometry.h).
#include <cstdint>
#include <string_view>

#include "platform/core/TypeInfo.h"

namespace KEZO {

enum class UNITSTATE : int32_t {
    IDLE = 0,
    WALK = 1,
    JUMPING = 2,
    LAND = 3,
    JUMPKICK = 4,
    PUNCH = 5,
    KICK = 6,
    ATTACK = 7,
    DEFEND = 8,
    HIT = 9,
    DEATH = 10,
    THROW = 11,  // listed among the player's hittable states; no unit enters it
    PICKUPITEM = 12,
    KNOCKDOWN = 13,
    KNOCKDOWNGROUNDED = 14,  // only ground attacks hit a unit in this state
    GROUNDPUNCH = 15,
    GROUNDKICK = 16,
    GROUNDHIT = 17,
    STANDUP = 18,
    USEWEAPON = 19,
    PK_PICKUP = 20,
    PK_PICKED_IDLE = 21,
    PK_PICKED_WAKING = 22,
    PK_THROW = 23,
    PK_BePICKUP = 24,
    PK_BePICKUP_GoExit = 25,  // reserved; no unit enters it
};

enum class INPUTACTION : int32_t {
    NONE = 0,
    PUNCH = 1,
    KICK = 2,
    JUMP = 3,
    DEFEND = 4,
    WEAPONATTACK = 5,  // recorded as the last attack of a weapon attack; no device sends it
    PK_PICKUP = 6,     // lift a downed enemy or pick up an item
    PK_THROW = 7,
};

// Only Right and Left are ever stored as a unit's facing; turning routines ignore the others.
enum class DIRECTION : int32_t {
    Right = -1,
    Left = 1,
    Up = 2,
    Down = -2,
};

enum class RANGE : int32_t {
    ATTACKRANGE = 0,
    CLOSERANGE = 1,
    MIDRANGE = 2,
    FARRANGE = 3,
};

enum class ENEMYTACTIC : int32_t {
    ENGAGE = 0,
    KEEPCLOSEDISTANCE = 1,
    KEEPMEDIUMDISTANCE = 2,
    KEEPFARDISTANCE = 3,
    STANDSTILL = 4,
};

enum class DEGENERATETYPE : int32_t {
    DEGENERATEONUSE = 0,  // each use spends one of the weapon's uses
    DEGENERATEONHIT = 1,  // each hit that lands spends one
};

// Layer names used by hit masks and probes.
namespace LayerName {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view Enemy = "Enemy";
inline constexpr std::string_view DestroyableObject = "DestroyableObject";
inline constexpr std::string_view Environment = "Environment";
inline constexpr std::string_view Default = "Default";
}  // namespace LayerName

// The lift test checks the layer by number, so the "Enemy" layer must stay at this index.
inline constexpr int EnemyLayerIndex = 8;

// Tag names: the player's and enemies' roots, and the tag that hides a player from FindWithTag.
namespace TagName {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view Enemy = "Enemy";
inline constexpr std::string_view Untagged = "Untagged";
}  // namespace TagName

// Messages units send each other with SendMessage; a missing receiver is not an error.
namespace UnitMessage {
inline constexpr std::string_view Death = "Death";
inline constexpr std::string_view Ready = "Ready";
inline constexpr std::string_view OnPickup = "OnPickup";
inline constexpr std::string_view ItemInRange = "ItemInRange";
inline constexpr std::string_view ItemOutOfRange = "ItemOutOfRange";
}  // namespace UnitMessage

}  // namespace KEZO

// Names that data files may write instead of numbers.
KEZO_ENUM_NAMES(KEZO::UNITSTATE, {"IDLE", 0}, {"WALK", 1}, {"JUMPING", 2}, {"LAND", 3}, {"JUMPKICK", 4},
                {"PUNCH", 5}, {"KICK", 6}, {"ATTACK", 7}, {"DEFEND", 8}, {"HIT", 9}, {"DEATH", 10},
                {"THROW", 11}, {"PICKUPITEM", 12}, {"KNOCKDOWN", 13}, {"KNOCKDOWNGROUNDED", 14},
                {"GROUNDPUNCH", 15}, {"GROUNDKICK", 16}, {"GROUNDHIT", 17}, {"STANDUP", 18},
                {"USEWEAPON", 19}, {"PK_PICKUP", 20}, {"PK_PICKED_IDLE", 21}, {"PK_PICKED_WAKING", 22},
                {"PK_THROW", 23}, {"PK_BePICKUP", 24}, {"PK_BePICKUP_GoExit", 25})
KEZO_ENUM_NAMES(KEZO::INPUTACTION, {"NONE", 0}, {"PUNCH", 1}, {"KICK", 2}, {"JUMP", 3}, {"DEFEND", 4},
                {"WEAPONATTACK", 5}, {"PK_PICKUP", 6}, {"PK_THROW", 7})
KEZO_ENUM_NAMES(KEZO::DIRECTION, {"Right", -1}, {"Left", 1}, {"Up", 2}, {"Down", -2})
KEZO_ENUM_NAMES(KEZO::RANGE, {"ATTACKRANGE", 0}, {"CLOSERANGE", 1}, {"MIDRANGE", 2}, {"FARRANGE", 3})
KEZO_ENUM_NAMES(KEZO::ENEMYTACTIC, {"ENGAGE", 0}, {"KEEPCLOSEDISTANCE", 1}, {"KEEPMEDIUMDISTANCE", 2},
                {"KEEPFARDISTANCE", 3}, {"STANDSTILL", 4})
KEZO_ENUM_NAMES(KEZO::DEGENERATETYPE, {"DEGENERATEONUSE", 0}, {"DEGENERATEONHIT", 1})
