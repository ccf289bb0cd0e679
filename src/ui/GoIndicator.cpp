/*
 * Decides each frame whether a cleared wave's gate is open and shows or hides the "GO" sign to
 * match. OpenGate derives the answer from the wave system and the level state and keeps nothing
 * itself. Update adds the delay, acts on panel, alpha and sound only when the answer changes, and
 * then aims and bobs the sign while it shows.
 */
#include "ui/GoIndicator.h"

#include <cmath>

#include "audio/SoundManager.h"
#include "enemies/DoorControl.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(GoIndicator) {
    t.Field("panel", &GoIndicator::panel);
    t.Field("txtGo", &GoIndicator::txtGo);
    t.Field("group", &GoIndicator::group);
    t.Field("bob", &GoIndicator::bob);
    t.Field("delay", &GoIndicator::delay);
    t.Field("bobDistance", &GoIndicator::bobDistance);
    t.Field("bobSpeed", &GoIndicator::bobSpeed);
    t.Field("sound", &GoIndicator::sound);
}

bool GoIndicator::OpenGate(float* gateX) {
    const EnemyWaveSystem* waves = EnemyWaveSystem::instance.get();
    if (!waves || waves->isNo_Restricted) return false;
    if (const GameManager* level = GameManager::instance.get();
        level && (level->isVictory || level->isGameover))
        return false;
    // The gate that closed the last cleared wave; with every wave cleared, the last wave's own.
    const int gate = waves->currentWave - 1;
    // With currentWave 0 the index is -1 and no gate can be open yet; with currentWave 3 it is 2,
    // the third entry.
    if (gate < 0 || gate >= static_cast<int>(waves->EnemyWaves.size())) return false;
    const EnemyWave& wave = waves->EnemyWaves[static_cast<size_t>(gate)];
    // A barrier counts as open while it is an active trigger, a door while it is enabled to open
    // but has not opened yet. The barrier is tried first, and the door is looked at only when the
    // barrier does not qualify.
    kp::GameObject* open = nullptr;
    if (const kp::BoxCollider* barrier = wave.AreaCollider.get();
        barrier && barrier->isTrigger && barrier->gameObject()->activeInHierarchy())
        open = barrier->gameObject();
    else if (const DoorControl* door = wave.Door ? wave.Door->GetComponent<DoorControl>() : nullptr;
             door && door->isOpenEnable && !door->isOpen)
        open = wave.Door.get();
    if (!open) return false;
    if (gateX) *gateX = open->transform()->position().x;
    return true;
}

void GoIndicator::OnEnable() {
    shown_ = false;
    openSince_ = -1;
    if (group) group->alpha = 0;
    if (panel) panel->SetActive(false);
}

void GoIndicator::Update() {
    // The home position is taken once, before the first offset is applied. Taking it again later
    // could pick up a bobbed position and let the sign drift.
    if (bob && !homeTaken_) {
        home_ = bob->anchoredPosition();
        homeTaken_ = true;
    }
    float gateX = 0;
    const bool open = OpenGate(&gateX);
    const float now = kp::Time::time();
    if (!open)
        openSince_ = -1;
    else if (openSince_ < 0)
        openSince_ = now;
    // With a delay of 0.6, a gate first seen open at 10.0 s shows the sign from 10.6 s. A closed
    // gate hides it at once and makes the next opening wait the full delay again.
    const bool show = open && now - openSince_ >= delay;
    if (show != shown_) {
        if (show && sound && SoundManager::instance) SoundManager::instance->sound(sound);
        if (panel) panel->SetActive(show);
        if (group) group->alpha = show ? 1.0f : 0.0f;
    }
    shown_ = show;
    if (!show) return;

    // Screen-right is world -x: a gate at a smaller x than the fighter lies to the right.
    const kp::GameObject* fighter = kp::FindWithTag("Player");
    const bool right = !fighter || gateX <= fighter->transform()->position().x;
    if (txtGo) txtGo->text = right ? "GO →" : "← GO";
    if (bob) {
        // One sine cycle is 2 pi, so bobSpeed 3 gives three swings a second. The offset is added
        // to home_, not to the current position, and starts toward the side the arrow points to
        // when the sine is positive.
        const float phase = std::sin(kp::Time::unscaledTime() * bobSpeed * 6.2831853f);
        bob->SetAnchoredPosition(home_ + kp::Vec2((right ? 1.0f : -1.0f) * bobDistance * phase, 0));
    }
}

}  // namespace KEZO
