#include "app/Bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "data/CombatTypes.h"
#include "data/UnitState.h"
#include "enemies/DoorControl.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "player/HealthSystem.h"
#include "player/InputManager.h"
#include "player/PlayerCombat.h"
#include "ui/UIManager.h"
#include "world/BreakableObject.h"
#include "world/DiamondPickup.h"
#include "world/HealthPickup.h"
#include "world/WeaponPickup.h"

namespace KEZO {

namespace kp = kezo::platform;
using kp::KeyCode;
using kp::Vec3;

namespace {

constexpr float kStuckTime = 1.0f;        // seconds without progress that count as stuck
constexpr float kSameLevel = 1.5f;        // items farther above or below are out of reach
constexpr float kNearEnemy = 2.5f;        // an enemy this close stops errands
constexpr float kWaitForEnemy = 1.5f;     // seconds waited for an enemy by a hole before looking why
constexpr float kUpOnAProp = 0.5f;        // an enemy this much above the fighter stands on something
constexpr float kUnderEnemy = 1.0f;       // lane distance from an enemy up high of the prop it is on
constexpr float kWallRoom = 0.8f;         // room along x to strike an enemy with its back to a wall
constexpr float kAcrossLanes = 1.15f;     // depth gap an attack still bridges (half depth 1 and a body)
constexpr float kAcrossLanesTime = 3.0f;  // seconds the next lane stays good enough after a long wait
constexpr float kBlockedTime = 2.0f;      // seconds without closing on an enemy before looking for a prop
constexpr float kSmashTime = 6.0f;        // seconds a prop that blocks the way is attacked at most
constexpr float kErrandTime = 8.0f;       // seconds of errands without one done before one is given up
constexpr float kErrandBreak = 2.0f;      // seconds without errands after which they start afresh

float Now() {
    return kp::Time::time();
}

bool Alive(const EnemyActions& e) {
    return e.gameObject()->activeInHierarchy() && !e.isDead && e.enemyState != UNITSTATE::DEATH;
}

// Weighted distance: being in another lane costs more than being farther along the street.
float LaneDistance(const Vec3& a, const Vec3& b) {
    return std::abs(a.x - b.x) + 1.5f * std::abs(a.z - b.z);
}

// `skip` are objects the bot has given up on.
template <class T>
kp::GameObject* NearestItem(const Vec3& from, float range,
                            const std::vector<kp::Ref<kp::GameObject>>& skip = {}) {
    kp::GameObject* best = nullptr;
    float bestDistance = range;
    for (T* item : kp::FindObjectsOfType<T>()) {
        if (std::any_of(skip.begin(), skip.end(),
                        [item](const kp::Ref<kp::GameObject>& g) { return g.get() == item->gameObject(); }))
            continue;
        const Vec3 at = item->transform()->position();
        if (std::abs(at.y - from.y) > kSameLevel) continue;
        const float d = LaneDistance(from, at);
        if (d < bestDistance) {
            bestDistance = d;
            best = item->gameObject();
        }
    }
    return best;
}

}  // namespace

FighterBot::FighterBot(const Def& def) : def_(def), random_(def.seed) {}

FighterBot::~FighterBot() = default;

FighterBot* FighterBot::Install(kp::Engine& engine, const Def& def) {
    if (FighterBot* existing = engine.GetSystem<FighterBot>()) return existing;
    return engine.AddSystem(std::make_unique<FighterBot>(def));
}

bool FighterBot::Chance(float p) {
    return std::uniform_real_distribution<float>(0, 1)(random_) < p;
}

FighterBot::Keys FighterBot::ReadKeys() const {
    auto keysOf = [](const InputManager& m) -> Keys {
        return {m.Left,    m.Right,     m.Up,      m.Down,         m.PunchKey,
                m.KickKey, m.DefendKey, m.JumpKey, m.PK_PickupKey, m.PK_ThrowKey};
    };
    // The hub's own bindings, so the bot presses what the level listens to.
    if (const InputManager* hub = kp::FindObjectOfType<InputManager>()) return keysOf(*hub);
    static const Keys defaults = keysOf(InputManager{});
    return defaults;
}

void FighterBot::OnSceneUnloading() {
    goal_ = Goal::None;
    stuckSince_ = -1;
    detourUntil_ = -1;
    defendUntil_ = -1;
    jumpKickAt_ = -1;
    comboStep_ = 0;
    panelSince_ = -1;
    nextTapAt_ = -1;
    carrySince_ = -1;
    waitSince_ = -1;
    acrossLanesUntil_ = -1;
    blockedSince_ = -1;
    blockingProp_ = nullptr;
    smashUntil_ = -1;
    liftDecided_ = false;
    liftWanted_ = false;
    errand_ = nullptr;
    errandSince_ = -1;
    errandSeen_ = -1;
    givenUp_.clear();
}

void FighterBot::EndFrame() {
    kp::InputSystem* input = kp::InputSystem::Active();
    if (!input) return;
    wanted_.clear();
    taps_.clear();
    keys_ = ReadKeys();
    // One look at the enemies a frame: nothing the bot does changes who is about before it ends.
    enemies_ = kp::FindObjectsOfType<EnemyActions>();

    PlayerCombat* me = PlayerCombat::instance.get();
    const GameManager* level = GameManager::instance.get();
    const bool alive = me && me->isActiveAndEnabled() && !me->isDead;
    if (level && level->isGameover && !alive) {
        // The game-over screen restarts on a punch; a person taps once it shows.
        goal_ = Goal::Restart;
        if (Now() >= restartTapAt_) {
            Tap(keys_.punch);
            restartTapAt_ = Now() + 1.0;
        }
    } else if (alive && !(level && level->isVictory)) {
        Think(*me, keys_);
    } else if (level && level->isVictory) {
        NextLevel(*input);
    } else {
        goal_ = Goal::None;
    }
    Flush(*input);
}

namespace {

// The button on the panel whose authored click calls the screen manager's btnNextLevel.
kp::RectTransform* NextLevelButton(kp::GameObject& panel) {
    std::vector<kp::Transform*> open{panel.transform()};
    while (!open.empty()) {
        kp::Transform* t = open.back();
        open.pop_back();
        kp::GameObject* g = t->gameObject();
        if (!g->activeInHierarchy()) continue;
        if (const kp::Button* button = g->GetComponent<kp::Button>()) {
            for (const kp::AuthoredAction& action : button->onClick.persistent.actions)
                if (action.method == "btnNextLevel" && button->isActiveAndEnabled())
                    return g->GetComponent<kp::RectTransform>();
        }
        for (kp::Transform* child : t->children())
            open.push_back(child);
    }
    return nullptr;
}

}  // namespace

void FighterBot::NextLevel(kp::InputSystem& input) {
    goal_ = Goal::NextLevel;
    const int64_t frame = kp::Time::frameCount() + 1;
    if (fingerDown_) {
        // The finger lifts on the frame after it came down, where it came down: a tap.
        input.Queue(kp::InputEvent::Touch(frame, 0, fingerAt_, kp::TouchPhase::Ended));
        fingerDown_ = false;
        return;
    }
    // Real time: the victory may run in slow motion, a person waits by the clock on the wall.
    const double now = kp::Time::realtimeSinceStartup();
    const UIManager* screens = UIManager::instance.get();
    kp::GameObject* panel = screens ? screens->Panel_Complete.get() : nullptr;
    if (!panel || !panel->activeInHierarchy()) {
        panelSince_ = -1;
        return;
    }
    if (panelSince_ < 0) {
        panelSince_ = now;
        nextTapAt_ = now + def_.nextLevelDelay;
    }
    if (now < nextTapAt_) return;
    kp::RectTransform* button = NextLevelButton(*panel);
    if (!button) return;
    const std::array<Vec3, 4> corners = button->GetWorldCorners();
    fingerAt_ = kp::Vec2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    input.Queue(kp::InputEvent::Touch(frame, 0, fingerAt_, kp::TouchPhase::Began));
    fingerDown_ = true;
    // Should the tap not take (the panel still up), another one follows a little later.
    nextTapAt_ = now + 1.0;
}

void FighterBot::Think(PlayerCombat& me, const Keys& keys) {
    const Vec3 p = me.transform()->position();
    const double now = Now();

    // The second half of a jump kick: the kick goes in while in the air.
    if (jumpKickAt_ >= 0 && now >= jumpKickAt_) {
        Tap(keys.kick);
        jumpKickAt_ = -1;
    }
    if (LiftAndThrow(me, keys)) return;

    // A prop found blocking the way to an enemy is broken before anything else.
    if (kp::GameObject* prop = blockingProp_.get()) {
        const BreakableObject* breakable = prop->GetComponent<BreakableObject>();
        if (breakable && breakable->isActiveAndEnabled() && now < smashUntil_) {
            goal_ = Goal::Smash;
            Fight(me, *prop, keys);
            return;
        }
        blockingProp_ = nullptr;
    }

    kp::GameObject* target = nullptr;
    float nearest = std::numeric_limits<float>::infinity();
    for (EnemyActions* e : enemies_) {
        if (!Alive(*e)) continue;
        const float d = LaneDistance(p, e->transform()->position());
        if (d < nearest) {
            nearest = d;
            target = e->gameObject();
        }
    }
    const bool enemyNear = target && nearest < kNearEnemy;

    // Errands between fights: health when hurt, a weapon when empty-handed, diamonds, props. When
    // none is done for a while (a prop the bot cannot get at, or two crates by the back wall that
    // take turns at being the nearer one as it steps between them) the one at hand is given up,
    // or the bot would walk on the spot by them for good with the way on open. The clock runs
    // from the start of the errands or the last one done; a fight or a walk on between them (an
    // errand at the edge of the range drops out of it and back in as the bot steps) does not stop it
    // unless it lasts.
    if (now - errandSeen_ > kErrandBreak || !errand_ || !errand_->activeInHierarchy()) errandSince_ = -1;
    if (!enemyNear) {
        const HealthSystem* health = me.GetComponent<HealthSystem>();
        const bool hurt =
            health && health->MaxHp > 0 &&
            static_cast<float>(health->CurrentHp) < def_.healthWanted * static_cast<float>(health->MaxHp);
        kp::GameObject* item = hurt ? NearestItem<HealthPickup>(p, def_.itemRange, givenUp_) : nullptr;
        if (!item && !me.currentWeapon) item = NearestItem<WeaponPickup>(p, def_.itemRange, givenUp_);
        if (!item && !target) item = NearestItem<DiamondPickup>(p, def_.itemRange, givenUp_);
        kp::GameObject* prop = item || target ? nullptr : NearestItem<BreakableObject>(p, 6.0f, givenUp_);
        if (kp::GameObject* errand = item ? item : prop) {
            if (errandSince_ < 0) errandSince_ = now;
            errandSeen_ = now;
            errand_ = errand;
            if (now - errandSince_ > kErrandTime) {
                givenUp_.emplace_back(errand);
                errandSince_ = -1;
                item = prop = nullptr;
            }
        }
        if (item) {
            goal_ = Goal::Fetch;
            const bool weapon = item->GetComponent<WeaponPickup>() != nullptr;
            if (weapon && me.itemInRange.get() == item) {
                if (now >= nextTap_) {
                    Tap(keys.pickup);
                    nextTap_ = now + def_.tapInterval * 2;
                }
                return;
            }
            WalkTo(p, item->transform()->position(), 0.3f, false);
            return;
        }
        if (prop) {
            goal_ = Goal::Smash;
            Fight(me, *prop, keys);
            return;
        }
    }
    if (target) {
        goal_ = Goal::Fight;
        Fight(me, *target, keys);
        return;
    }
    goal_ = Goal::Advance;
    Advance(me);
}

// A prop standing in the way is broken for a while before anything else: the bot comes back to
// it each frame until it breaks or the time runs out.
void FighterBot::SmashInTheWay(PlayerCombat& me, kp::GameObject& prop, const Keys& keys) {
    blockingProp_ = &prop;
    smashUntil_ = Now() + kSmashTime;
    goal_ = Goal::Smash;
    wanted_.clear();
    Fight(me, prop, keys);
}

void FighterBot::Fight(PlayerCombat& me, const kp::GameObject& enemy, const Keys& keys) {
    const Vec3 p = me.transform()->position();
    const Vec3 e = enemy.transform()->position();
    const double now = Now();
    const float side = e.x >= p.x ? 1.0f : -1.0f;  // where the enemy is along x
    const float gapX = std::abs(e.x - p.x);
    const float gapZ = std::abs(e.z - p.z);
    const UNITSTATE state = me.playerState ? me.playerState->currentState : UNITSTATE::IDLE;

    // Defending: hold the key through a swing from the side the fighter faces, some of the time.
    const EnemyActions* foe = enemy.GetComponent<EnemyActions>();
    const float facingSign = me.currentDirection == DIRECTION::Left ? 1.0f : -1.0f;  // Left faces +x
    const EnemyActions* swinger = nullptr;
    for (const EnemyActions* other : enemies_) {
        if (!Alive(*other) || other->enemyState != UNITSTATE::ATTACK) continue;
        const Vec3 o = other->transform()->position();
        if ((o.x - p.x) * facingSign > 0 && std::abs(o.x - p.x) < 2.0f && std::abs(o.z - p.z) < 1.0f)
            swinger = other;
    }
    if (!swinger) {
        attackAnswered_ = false;
        defendUntil_ = -1;
    } else if (!attackAnswered_) {
        attackAnswered_ = true;
        const HealthSystem* health = me.GetComponent<HealthSystem>();
        const bool low = health && health->CurrentHp * 2 < health->MaxHp;
        if (Chance(low ? std::max(def_.defendChance, 0.85f) : def_.defendChance))
            defendUntil_ = now + def_.defendTime;
    }
    if (swinger && now < defendUntil_) {
        Hold(keys.defend);
        return;
    }

    // Kept waiting by an enemy at a hole's edge: the hit box reaches it from the next lane.
    // Kept for a while once the bot walks, so that stepping to the next lane does not end it.
    if (foe && waitSince_ >= 0 && now - waitSince_ > kWaitForEnemy)
        acrossLanesUntil_ = now + kAcrossLanesTime;
    const bool waitedLong = foe && now < acrossLanesUntil_;
    const bool inLane = gapZ < (waitedLong ? kAcrossLanes : def_.laneTolerance);
    const bool inReach = inLane && gapX < def_.reach + (foe ? 0.35f : 0.6f) && gapX > 0.35f;
    if (!inReach) {
        // A jump kick closes a short gap along the lane.
        const bool canJump = foe && inLane && gapX > 1.7f && gapX < 2.6f && state != UNITSTATE::JUMPING &&
                             jumpKickAt_ < 0 && now >= nextTap_ && Chance(0.02f);
        // Props stand in the way: come at them along the street, not from beside them.
        const float keep = foe ? def_.reach : def_.reach + 0.3f;
        // At the enemy's height: a fighter up on a prop judges the ground it is to step down to.
        Vec3 goal(e.x - side * keep, e.y, e.z);
        // An enemy with its back to a wall (the closed gate, the level's end) is struck from its
        // open side: the spot between it and the wall cannot be reached, and one that stays put
        // there would hold the bot for good, pushing at the wall.
        if (WallAlong(e, -side, kWallRoom)) goal.x = e.x + side * keep;
        // Never at the edge of a hole, where a knock-down ends in it: wait for the enemy to come out.
        const bool waiting = !SafeGround(goal);
        if (waiting) {
            // The safe spot nearest the enemy's lane, between its lane and ours.
            Vec3 fallback = p;
            bool found = false;
            for (float t = 0.2f; t < 1.05f && !found; t += 0.2f) {
                const Vec3 spot(goal.x, e.y, e.z + (p.z - e.z) * t);
                if (SafeGround(spot)) {
                    fallback = spot;
                    found = true;
                }
            }
            // None between the lanes, and the enemy does not come out (one that engages holds
            // still at a pit ahead of it): a spot on firm ground in the next lane reaches it,
            // nearest the enemy's lane first, on the fighter's side before the other.
            const float toward = p.z >= e.z ? 1.0f : -1.0f;
            for (float d = 0.2f; waitedLong && !found && d < kAcrossLanes - 0.1f; d += 0.2f) {
                for (const float s : {toward, -toward}) {
                    const Vec3 spot(goal.x, e.y, e.z + s * d);
                    if (!found && SafeGround(spot)) {
                        fallback = spot;
                        found = true;
                    }
                }
            }
            goal = fallback;
        }
        const bool there = WalkTo(p, goal, 0.12f, foe && gapX < 3.0f);
        // An enemy that does not come out may be held up by a prop between the two: smash it.
        if (!foe || !waiting || !there) {
            waitSince_ = -1;
        } else if (waitSince_ < 0) {
            waitSince_ = now;
        } else if (now - waitSince_ > kWaitForEnemy) {
            if (kp::GameObject* prop = NearestItem<BreakableObject>(p, 3.0f)) {
                goal_ = Goal::Smash;
                wanted_.clear();
                Fight(me, *prop, keys);
                return;
            }
            // One thrown up onto a crate may stand there for good (walking on the spot at a wall):
            // the prop under it is broken, however long the walk to it takes, and it comes down.
            if (e.y - p.y > kUpOnAProp) {
                if (kp::GameObject* prop = NearestItem<BreakableObject>(e, kUnderEnemy)) {
                    SmashInTheWay(me, *prop, keys);
                    return;
                }
            }
        }
        // Held up on the way: a prop between the two that neither can pass (an enemy stops at a
        // wall, and the spot to strike from lies inside the prop) leaves the level without a way
        // on until someone breaks it.
        // The same holds for the safe spot taken while waiting, which a prop may fill.
        const float gapToGoal = std::abs(goal.x - p.x) + std::abs(goal.z - p.z);
        if (!foe || there) {
            blockedSince_ = -1;
        } else if (blockedSince_ < 0 || gapToGoal < blockedGap_ - 0.25f) {
            blockedSince_ = now;
            blockedGap_ = gapToGoal;
        } else if (now - blockedSince_ > kBlockedTime) {
            blockedSince_ = -1;
            if (kp::GameObject* prop = NearestItem<BreakableObject>(p, 3.0f)) {
                const float px = prop->transform()->position().x;
                if ((px - p.x) * side > -0.5f && (px - e.x) * side < 0.5f) {
                    SmashInTheWay(me, *prop, keys);
                    return;
                }
            }
        }
        if (canJump) {
            Tap(keys.jump);
            jumpKickAt_ = now + 0.15;
            nextTap_ = now + 0.8;
        }
        return;
    }

    // Face the enemy: the combat facing follows the stick at once. DIRECTION Right is world -x.
    const DIRECTION facing = side < 0 ? DIRECTION::Right : DIRECTION::Left;
    if (me.currentDirection != facing) {
        Hold(side < 0 ? keys.right : keys.left);
        return;
    }
    const bool ready = state == UNITSTATE::IDLE || state == UNITSTATE::WALK || state == UNITSTATE::PUNCH ||
                       state == UNITSTATE::KICK || state == UNITSTATE::USEWEAPON;
    if (!ready || now < nextTap_) return;

    // Combos: three punches, two kicks, or punches finished by a kick.
    static constexpr int kCombos[][3] = {{1, 1, 1}, {2, 2, 0}, {1, 1, 2}};
    if (comboStep_ == 0) comboKind_ = std::uniform_int_distribution<int>(0, 2)(random_);
    const int press = kCombos[comboKind_][comboStep_];
    if (press != 0) Tap(press == 1 ? keys.punch : keys.kick);
    ++comboStep_;
    if (comboStep_ >= 3 || press == 0) {
        comboStep_ = 0;
        nextTap_ = now + def_.comboPause;
    } else {
        nextTap_ = now + def_.tapInterval;
    }
}

bool FighterBot::LiftAndThrow(PlayerCombat& me, const Keys& keys) {
    const GameManager* level = GameManager::instance.get();
    if (!level || !level->isPickupGame || !me.playerState) return false;
    const UNITSTATE state = me.playerState->currentState;
    const double now = Now();
    if (state == UNITSTATE::PK_PICKUP || state == UNITSTATE::PK_THROW) {
        goal_ = Goal::LiftAndThrow;
        return true;
    }
    if (state == UNITSTATE::PK_PICKED_IDLE || state == UNITSTATE::PK_PICKED_WAKING) {
        goal_ = Goal::LiftAndThrow;
        if (carrySince_ < 0) carrySince_ = now;
        // Aim: face the nearest enemy still on its feet, the carried one aside.
        const Vec3 p = me.transform()->position();
        const EnemyActions* aim = nullptr;
        float nearest = std::numeric_limits<float>::infinity();
        for (const EnemyActions* e : enemies_) {
            if (!Alive(*e) || e->enemyState == UNITSTATE::PK_BePICKUP ||
                e->enemyState == UNITSTATE::KNOCKDOWN || e->enemyState == UNITSTATE::KNOCKDOWNGROUNDED)
                continue;
            const float d = LaneDistance(p, e->transform()->position());
            if (d < nearest) {
                nearest = d;
                aim = e;
            }
        }
        if (aim) {
            const bool toPlusX = aim->transform()->position().x >= p.x;
            const DIRECTION facing = toPlusX ? DIRECTION::Left : DIRECTION::Right;  // Left faces +x
            if (me.currentDirection != facing) {
                Hold(toPlusX ? keys.left : keys.right);
                return true;
            }
        }
        if (now - carrySince_ >= def_.carryTime && now >= nextTap_) {
            Tap(keys.throwKey);
            nextTap_ = now + 0.5;
        }
        return true;
    }
    carrySince_ = -1;
    if (!me.isEnemyDown_inRange) {
        liftDecided_ = false;
        return false;
    }
    if (!liftDecided_) {
        liftDecided_ = true;
        liftWanted_ = Chance(def_.liftChance);
    }
    // Not out of a punch or kick: the strike's pending return to idle would land during the carry
    // and leave the fighter empty-handed with the enemy still held.
    const bool canStart = state == UNITSTATE::IDLE || state == UNITSTATE::WALK;
    if (!liftWanted_ || !canStart || !me.isGrounded || now < nextTap_) return false;
    goal_ = Goal::LiftAndThrow;
    Tap(keys.pickup);
    nextTap_ = now + 0.5;
    comboStep_ = 0;
    // One try per floored enemy: a lift that finds nobody goes back to the fight.
    liftWanted_ = false;
    return true;
}

bool FighterBot::WalkTo(const Vec3& from, Vec3 goal, float tolerance, bool laneFirst) {
    const double now = Now();
    if (now < detourUntil_) goal.z = detourZ_;
    float dx = goal.x - from.x;
    float dz = goal.z - from.z;
    if (std::abs(dx) <= tolerance && std::abs(dz) <= tolerance) {
        stuckSince_ = -1;
        return true;
    }
    if (laneFirst && std::abs(dz) > def_.laneTolerance) dx = 0;

    // Step around a hole: probe the ground one step ahead and take the other side in depth.
    const float stepX = std::abs(dx) > tolerance ? (dx > 0 ? 0.8f : -0.8f) : 0.0f;
    // Probed at the lower of the two heights, so that stepping down off a prop is no hole.
    const Vec3 base(from.x, std::min(from.y, goal.y), from.z);
    if (stepX != 0 && !GroundAt(base + Vec3(stepX, 0, 0))) {
        const bool forwardOk = GroundAt(base + Vec3(stepX, 0, 1.2f));
        dz = forwardOk ? 1.0f : -1.0f;
        dx = GroundAt(base + Vec3(0, 0, dz > 0 ? 0.6f : -0.6f)) ? 0.0f : dx;
    }

    // World -x is screen-right: the Right key walks toward -x, Up walks toward -z.
    if (std::abs(dx) > tolerance * 0.5f) Hold(dx < 0 ? keys_.right : keys_.left);
    if (std::abs(dz) > tolerance * 0.5f) Hold(dz < 0 ? keys_.up : keys_.down);

    // Stuck against something: a detour through another lane for a moment.
    if (glm::distance(from, lastPosition_) > 0.02f) {
        lastPosition_ = from;
        stuckSince_ = now;
    } else if (stuckSince_ < 0) {
        stuckSince_ = now;
    } else if (now - stuckSince_ > kStuckTime) {
        detourZ_ = from.z > 0 ? from.z - 1.5f : from.z + 1.5f;
        detourUntil_ = now + 0.8;
        stuckSince_ = now;
    }
    return false;
}

bool FighterBot::WallAlong(const Vec3& from, float direction, float distance) {
    // What the fighter cannot pass: the level's walls and its closed gates, which stand still, not
    // units or props (a fallen enemy lies on "Default" too). An opened gate is a trigger, which the
    // ray does not see.
    static const kp::LayerMask walls = kp::Layers::GetMask({LayerName::Environment, "Default"});
    kp::RaycastHit hit;
    return kp::Physics::Raycast(from + Vec3(0, 1.0f, 0), Vec3(direction, 0, 0), hit, distance, walls) &&
           !hit.rigidbody();
}

// No enemy about: on toward the way out of the cleared arena (its gate), else along -x.
void FighterBot::Advance(PlayerCombat& me) {
    const Vec3 p = me.transform()->position();
    const double now = Now();
    Vec3 goal = p + Vec3(-3, 0, 0);
    if (const EnemyWaveSystem* waves = EnemyWaveSystem::instance.get()) {
        const int cleared = waves->currentWave - 1;
        if (cleared >= 0 && cleared < static_cast<int>(waves->EnemyWaves.size())) {
            const EnemyWave& wave = waves->EnemyWaves[static_cast<size_t>(cleared)];
            const kp::GameObject* gate =
                wave.AreaCollider ? wave.AreaCollider->gameObject() : wave.Door.get();
            if (gate) goal.x = std::min(goal.x, gate->transform()->position().x - 2.0f);
            // A door opens as the fighter walks in; one already standing in it steps out and back.
            const DoorControl* door = wave.Door ? wave.Door->GetComponent<DoorControl>() : nullptr;
            if (door && door->isOpenEnable && !door->isOpen) {
                const float doorX = wave.Door->transform()->position().x;
                // In the door or pressed against the shutter behind it, past the trigger.
                const bool inside = std::abs(p.x - doorX) < 1.5f;
                if (inside && stuckSince_ >= 0 && now - stuckSince_ > 0.5 && now >= backOffUntil_)
                    backOffUntil_ = now + 0.8;
                if (now < backOffUntil_) goal.x = doorX + 3.0f;
            }
        }
    }
    goal.z = 0.8f;
    WalkTo(p, goal, 0.3f, false);
}

bool FighterBot::SafeGround(const Vec3& point) {
    for (const Vec3 offset :
         {Vec3(0), Vec3(1.6f, 0, 0), Vec3(-1.6f, 0, 0), Vec3(0, 0, 0.8f), Vec3(0, 0, -0.8f)})
        if (!GroundAt(point + offset)) return false;
    return true;
}

bool FighterBot::GroundAt(const Vec3& point) {
    static const kp::LayerMask ground = kp::Layers::GetMask({LayerName::Environment});
    return kp::Physics::Raycast(point + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.2f, ground);
}

void FighterBot::Tap(KeyCode key) {
    taps_.push_back(key);
}

void FighterBot::Flush(kp::InputSystem& input) {
    const int64_t frame = kp::Time::frameCount() + 1;
    for (KeyCode key : held_)
        if (std::find(wanted_.begin(), wanted_.end(), key) == wanted_.end())
            input.Queue(kp::InputEvent::Key(frame, key, false));
    for (KeyCode key : wanted_)
        if (std::find(held_.begin(), held_.end(), key) == held_.end())
            input.Queue(kp::InputEvent::Key(frame, key, true));
    held_ = wanted_;
    // A tap presses and releases within one frame: the game sees the press edge.
    for (KeyCode key : taps_) {
        if (std::find(held_.begin(), held_.end(), key) != held_.end()) continue;
        input.Queue(kp::InputEvent::Key(frame, key, true));
        input.Queue(kp::InputEvent::Key(frame, key, false));
    }
}

void FighterBot::ReleaseAll(kp::InputSystem& input) {
    wanted_.clear();
    taps_.clear();
    Flush(input);
}

}  // namespace KEZO
