/*
 * Lets the fighter open an enabled door once and passes control on, either to the wave system or
 * to the level's completion. The trigger handler does the checks; OpenDoor itself has none and
 * starts no wave.
 */
#include "enemies/DoorControl.h"

#include "audio/SoundManager.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/FindPlayers.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(DoorControl) {
    t.Field("doorAni", &DoorControl::doorAni);
    t.Field("isFinalDoor", &DoorControl::isFinalDoor);
    t.Field("EnemyWaveSystem", &DoorControl::EnemyWaveSystem);
    t.Field("isOpenEnable", &DoorControl::isOpenEnable);
    t.Field("isOpen", &DoorControl::isOpen);
    t.Field("triggerEnvent", &DoorControl::triggerEnvent);
    t.Method("OpenDoor", &DoorControl::OpenDoor);
    t.Method("LevelComplete", &DoorControl::LevelComplete);
}

void DoorControl::OnTriggerEnter(kp::Collider& other) {
    kp::Rigidbody* body = other.attachedRigidbody();
    kp::GameObject* entering = body ? body->gameObject() : other.gameObject();
    // A fighter entering before the door is enabled changes nothing; a later entry is tested
    // afresh.
    if (!IsPlayer(entering) || !isOpenEnable || isOpen) return;
    OpenDoor();
    // The final door never starts a wave, even with a wave system set.
    if (isFinalDoor)
        LevelComplete();
    else if (EnemyWaveSystem)
        EnemyWaveSystem->StartNewWave();
}

void DoorControl::OpenDoor() {
    if (doorAni) doorAni->SetTrigger("Open");
    // Set before the events run, so a trigger entry they cause finds the door already open.
    isOpen = true;
    triggerEnvent.Invoke();
    if (SoundManager::instance) SoundManager::instance->soundOpenVali();
}

void DoorControl::LevelComplete() {
    if (GameManager::instance) GameManager::instance->StartLevelComplete(1.0f);
}

}  // namespace KEZO
