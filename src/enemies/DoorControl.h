#pragma once
// A door gate: once its wave is cleared it may open, and the fighter walking into its trigger
// volume opens it, which starts the next wave or, for the final door, completes the level.
#include "platform/Alias.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/ui/ActionList.h"

namespace KEZO {

class EnemyWaveSystem;

class DoorControl : public kp::Component {
    KEZO_COMPONENT(DoorControl)
  public:
    kp::Ref<kp::Animator> doorAni;
    bool isFinalDoor = false;                        // opening it completes the level
    kp::Ref<KEZO::EnemyWaveSystem> EnemyWaveSystem;  // set when the door becomes openable
    bool isOpenEnable = false;                       // the door may open
    bool isOpen = false;
    kp::ActionList triggerEnvent;  // invoked on opening

    // Plays "Open", runs the authored events and the door sound.
    void OpenDoor();
    // Starts the level's completion 1.0 s from now.
    void LevelComplete();

    void OnTriggerEnter(kp::Collider& other) override;
};

}  // namespace KEZO
