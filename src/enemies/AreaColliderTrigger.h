#pragma once
// A cleared wave's barrier, now a trigger volume: the fighter walking in starts the next wave
// and the barrier goes.
#include "platform/core/Component.h"

namespace KEZO {

class EnemyWaveSystem;

class AreaColliderTrigger : public kezo::platform::Component {
    KEZO_COMPONENT(AreaColliderTrigger)
  public:
    kezo::platform::Ref<KEZO::EnemyWaveSystem> EnemyWaveSystem;  // the wave system to notify

    void OnTriggerEnter(kezo::platform::Collider& other) override;
};

}  // namespace KEZO
