#pragma once
// A player-side controller for desktop runs (--bot): it watches the level after every frame and
// presses the keys a person at the keyboard would for the next one, through the input system's
// queue, so the game sees nothing but key presses. It walks to the nearest enemy and lines up in
// its lane, punches and kicks in combos, throws jump kicks, defends some attacks, smashes props,
// picks up health, diamonds and weapons, walks on to the next arena when a wave is cleared,
// steps around holes in the ground, taps to restart on the game-over screen, and, once the
// level-complete panel has been up for a moment, taps its next-level button with a finger. In a
// pick-up-game level it now and then lifts a floored enemy and throws it, at another enemy when
// one is about.
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/KeyCode.h"

namespace kezo::platform {
class GameObject;
class InputSystem;
}  // namespace kezo::platform

namespace KEZO {

class EnemyActions;
class PlayerCombat;

// Tuning of the bot's play; defaults live here.
struct FighterBotDef {
    float reach = 0.95f;          // distance along x kept from the enemy when attacking, units
    float laneTolerance = 0.3f;   // depth difference that counts as the same lane, units
    float tapInterval = 0.2f;     // seconds between presses of a combo
    float comboPause = 0.35f;     // seconds between combos
    float defendChance = 0.5f;    // share of enemy attacks answered by defending
    float defendTime = 0.5f;      // seconds the defend key is held
    float healthWanted = 0.7f;    // below this share of its health the bot fetches health packs
    float itemRange = 9.0f;       // items farther than this (units) are not fetched
    float nextLevelDelay = 1.0f;  // real seconds the level-complete panel shows before the tap
    float liftChance = 0.5f;      // share of floored enemies in reach lifted in a pick-up game
    float carryTime = 0.4f;       // seconds an enemy is carried (turning to aim) before the throw
    uint32_t seed = 1;            // the bot's own choices (the game's random source is left alone)
};

class FighterBot : public kp::EngineSystem {
  public:
    using Def = FighterBotDef;

    explicit FighterBot(const Def& def);
    ~FighterBot() override;

    // Adds a bot to the engine unless it has one; returns the engine's bot.
    static FighterBot* Install(kp::Engine& engine, const Def& def);

    // What the bot is doing, for tests and logs.
    enum class Goal { None, Fight, Fetch, Smash, Advance, Restart, NextLevel, LiftAndThrow };
    Goal goal() const { return goal_; }

    void EndFrame() override;
    void OnSceneUnloading() override;

  private:
    struct Keys {
        kp::KeyCode left, right, up, down, punch, kick, defend, jump, pickup, throwKey;
    };
    Keys ReadKeys() const;
    void Think(PlayerCombat& me, const Keys& keys);
    void Fight(PlayerCombat& me, const kp::GameObject& enemy, const Keys& keys);
    void SmashInTheWay(PlayerCombat& me, kp::GameObject& prop, const Keys& keys);
    // Walks toward `goal`, lining up in depth first when `laneFirst`; returns true when there.
    bool WalkTo(const kp::Vec3& from, kp::Vec3 goal, float tolerance, bool laneFirst);
    void Advance(PlayerCombat& me);
    // Pick-up game: lifts a floored enemy in reach now and then and throws it; true while the
    // lift, the carry or the throw keeps the bot from anything else.
    bool LiftAndThrow(PlayerCombat& me, const Keys& keys);
    // On the level-complete panel: the next-level button is touched after `nextLevelDelay`.
    void NextLevel(kp::InputSystem& input);
    void Tap(kp::KeyCode key);
    void Hold(kp::KeyCode key) { wanted_.push_back(key); }
    void Flush(kp::InputSystem& input);
    void ReleaseAll(kp::InputSystem& input);
    bool Chance(float p);
    // Ground (the "Environment" layer) under the point within a short drop.
    static bool GroundAt(const kp::Vec3& point);
    // Ground at the point and around it, far enough from any edge for a knock-down to land on.
    static bool SafeGround(const kp::Vec3& point);
    // A wall or closed gate within `distance` of `from` along x, toward the sign of `direction`,
    // at a body's height.
    static bool WallAlong(const kp::Vec3& from, float direction, float distance);

    Def def_;
    std::mt19937 random_;
    Goal goal_ = Goal::None;
    Keys keys_{};
    std::vector<kp::KeyCode> wanted_;     // keys to hold after this frame
    std::vector<kp::KeyCode> taps_;       // keys to press and release
    std::vector<kp::KeyCode> held_;       // keys held now
    std::vector<EnemyActions*> enemies_;  // the enemies of this frame, as the finds answer
    double nextTap_ = 0;                  // game time of the next allowed press
    int comboStep_ = 0;
    int comboKind_ = 0;
    double defendUntil_ = -1;
    bool attackAnswered_ = false;
    double jumpKickAt_ = -1;  // game time of the kick of a jump kick
    kp::Vec3 lastPosition_{0};
    double stuckSince_ = -1;
    double detourUntil_ = -1;  // a detour in depth after getting stuck, until then
    float detourZ_ = 0;
    double restartTapAt_ = 0;
    double backOffUntil_ = -1;      // stepping out of a door's way before walking into it
    double panelSince_ = -1;        // real time the level-complete panel was first seen, or -1
    double carrySince_ = -1;        // game time the carry began, or -1
    double waitSince_ = -1;         // game time the bot began waiting for an enemy to leave a hole's edge
    double acrossLanesUntil_ = -1;  // after a long wait: game time until which the next lane will do
    double blockedSince_ = -1;      // game time the bot last came closer to the enemy it walks to
    float blockedGap_ = 0;          // how far from its spot by the enemy it was then
    kp::Ref<kp::GameObject> blockingProp_;  // a prop in the way to an enemy, being broken
    double smashUntil_ = -1;                // game time the bot gives up on that prop
    kp::Ref<kp::GameObject> errand_;        // the item or prop fetched or smashed between fights
    double errandSince_ = -1;               // game time of the start of the errands or the last one done
    double errandSeen_ = -1;                // game time the bot was last on an errand
    std::vector<kp::Ref<kp::GameObject>> givenUp_;  // errands not done in time, left alone
    bool liftDecided_ = false;                      // the floored enemy in reach has had its roll
    bool liftWanted_ = false;                       // and the roll said lift it
    double nextTapAt_ = -1;                         // real time of the next touch on the panel's button
    bool fingerDown_ = false;                       // a touch began last frame and ends this one
    kp::Vec2 fingerAt_{0};
};

}  // namespace KEZO
