#pragma once
// A cleared wave's barrier, now a trigger volume: the fighter walking in starts the next wave
// and the barrier goes.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class EnemyWaveSystem;

class AreaColliderTrigger : public kp::Component {
    KEZO_COMPONENT(AreaColliderTrigger)
  public:
    kp::Ref<KEZO::EnemyWaveSystem> EnemyWaveSystem;  // the wave system to notify

    void OnTriggerEnter(kp::Collider& other) override;
};

}  // namespace KEZO
