#pragma once
// The static registry of the level's enemies: every enemy that has started and not died, and the
// ones of them that still exist and are active. It hands out tactics so that only a few enemies
// engage the fighter at once while the others keep a medium distance, and it switches every
// enemy mind off when the fighter dies and on again after a revive. It is shared by every scene:
// only PlayerHasDied empties it, and entries of removed objects drop out of the active list.
#include <span>
#include <vector>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace kezo::platform {
class GameObject;
}

namespace KEZO {

class EnemyActions;

// An enemy as the others see it when they keep apart: where it stands and how wide it is.
struct CrowdMember {
    EnemyActions* unit = nullptr;  // valid for the frame the crowd was taken in
    kp::Vec3 position{0};
    float radius = 0;  // world units
};

class EnemyManager {
  public:
    // Every enemy that has started and not died, in order of start.
    static inline std::vector<kp::Ref<kp::GameObject>> enemyList;
    // The entries of enemyList that still exist and are active, as of the last refresh.
    static inline std::vector<kp::Ref<kp::GameObject>> activeEnemies;

    // Rebuilds activeEnemies from enemyList: the entries that exist and are active, in order.
    static void getActiveEnemies();
    // Refreshes the active list; its first MaxEnemyAttacking() entries engage, the others keep a
    // medium distance.
    static void SetEnemyTactics();
    // The scene's wave system's MaxAttackers, or 3 without one.
    static int MaxEnemyAttacking();
    // A waiting enemy that was hit engages; the first other entry of the active list (as it
    // stands, not refreshed) falls back to a medium distance.
    static void setAgressive(kp::GameObject* enemy);
    // Refreshes the active list and gives every entry `tactic`.
    static void ForceEnemyTactic(ENEMYTACTIC tactic);
    // Refreshes the active list and switches every entry's mind off.
    static void DisableAllEnemyAIs();
    // Refreshes the active list and switches every entry's mind on.
    static void EnableAllEnemyAIs();
    // The fighter declined a revive: every mind off, then the registry is emptied.
    static void PlayerHasDied();
    // A dead enemy leaves the registry and the tactics are handed out again.
    static void RemoveEnemyFromList(kp::GameObject* enemy);

    // The crowd is the living enemies of the active list that take room on the floor (not
    // carried), as they stand at the first call of the frame, in order of x: one walk through
    // the registry a frame serves every enemy's steering.
    // The members of the crowd within `reach` world units of `x` along x.
    static std::span<const CrowdMember> CrowdNear(float x, float reach);
    // The largest radius in the crowd (world units).
    static float CrowdWidestRadius();
    // How many engaged enemies other than `self` (an engaged one) attack from the fighter's +x
    // side and from its -x side.
    static void CountAttackSides(const EnemyActions* self, int& plusSide, int& minusSide);
    // An engaged enemy has changed its attackSide from `before`: the counts follow.
    static void AttackSideChanged(int before, int after);

  private:
    static void TakeCrowd();

    // The minds of activeEnemies with their radii, as of the last refresh.
    struct Mind {
        kp::Ref<EnemyActions> unit;
        float radius = 0;
    };
    static inline std::vector<Mind> minds_;
    static inline int64_t version_ = 0;  // bumped whenever the active list is rebuilt
    static inline std::vector<CrowdMember> crowd_;
    static inline int sideCounts_[2] = {0, 0};  // engaged members attacking from -x, from +x
    static inline float widest_ = 0;
    static inline int64_t crowdFrame_ = -1;
    static inline int64_t crowdVersion_ = -1;
    static inline size_t crowdListed_ = 0;
};

}  // namespace KEZO
