#pragma once
// The enemy's mind, and the one concrete enemy component: it registers the unit with the enemy
// manager, measures the distance to the fighter every frame, decides between idling, walking to
// its tactic's distance and attacking, and handles the unit's death.
#include <string>
#include <vector>

#include "enemies/EnemyActions.h"

namespace KEZO {

class EnemyAI : public EnemyActions {
    KEZO_COMPONENT(EnemyAI)
  public:
    bool enableAI = false;  // the unit thinks and acts only while set
    std::vector<UNITSTATE> ActiveAIStates{UNITSTATE::IDLE, UNITSTATE::WALK};  // states that decide
    std::string myName;  // the template the unit was made from (written by the roster)

    // Pick-up-game knock-down tuning from the level controller, replacing the random values.
    void Init_Parameter_Ix();
    // One decision: attack in range, else walk to the tactic's distance.
    void AI();
    // The range class of the target; also refreshes distanceToTarget and distance.
    RANGE GetDistanceToTarget();
    // A unit falling while 3000 or more units from the target (thrown off the level) dies.
    void Fix_Pickup_RunOut_Die();
    // Fans the enemies that start together out in depth around the target's line.
    void SetZSpread();
    void SetEnemyTactic(ENEMYTACTIC tactic) { enemyTactic = tactic; }
    // The "Death" message of the unit's health: the unit stops, leaves the registry and the hit
    // boxes, plays its death, blinks out and is announced to the wave system. Once per unit.
    void Death();

    // The unit is in a state in which its mind decides (ActiveAIStates).
    bool IsActiveState() const;

    void Start() override;
    void Update() override;
    void FixedUpdate() override { OnFixedUpdate(); }
    void LateUpdate() override { OnLateUpdate(); }
};

}  // namespace KEZO
