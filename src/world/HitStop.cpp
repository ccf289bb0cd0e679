/*
 * Collects the hits of one frame and turns them into a single freeze of the time scale. Landed
 * passes a hit to Note, which queues it and starts one settling sequence; at the end of the frame
 * that sequence picks the longest hold the hits earn and calls Hold. Update then watches the frame
 * count and calls Release to bring the speed back.
 */
#include "world/HitStop.h"

#include <algorithm>

#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "enemies/EnemyActions.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"
#include "world/CamShake.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(HitStop) {
    t.Field("lightFrames", &HitStop::lightFrames);
    t.Field("finisherFrames", &HitStop::finisherFrames);
    t.Field("knockDownFrames", &HitStop::knockDownFrames);
    t.Field("heavyShake", &HitStop::heavyShake);
    t.Method("Hold", &HitStop::Hold);
}

namespace {

// The last step of one of the fighter's combos: the records are its own, so the address tells.
bool IsFinisher(const DamageObject& hit, const PlayerCombat* fighter) {
    // The comparison is by address, so a copy of the last combo record would not count as a
    // finisher.
    if (!fighter) return false;
    for (const std::vector<DamageObject>* combo : {&fighter->PunchCombo, &fighter->KickCombo})
        if (!combo->empty() && &combo->back() == &hit) return true;
    return false;
}

// Knocked off its feet or killed by the hit.
bool Floored(const kp::GameObject* receiver) {
    if (!receiver) return false;
    const HealthSystem* health = receiver->GetComponent<HealthSystem>();
    if (health && health->CurrentHp <= 0) return true;
    const EnemyActions* body = receiver->GetComponent<EnemyActions>();
    return body && body->enemyState == UNITSTATE::KNOCKDOWN;
}

}  // namespace

void HitStop::Landed(const DamageObject& hit, kp::GameObject* receiver) {
    // The tag itself is tested, not IsPlayer, so hits by a fighter left untagged during its revive
    // grace cause no hold.
    if (!hit.inflictor || !hit.inflictor->CompareTag(TagName::Player)) return;
    kp::Camera* camera = kp::Camera::main();
    HitStop* stop = camera ? camera->GetComponent<HitStop>() : nullptr;
    if (stop && stop->isActiveAndEnabled()) stop->Note(hit, receiver);
}

void HitStop::Note(const DamageObject& hit, kp::GameObject* receiver) {
    landed_.push_back(
        {kp::Ref<kp::GameObject>(receiver), IsFinisher(hit, hit.inflictor->GetComponent<PlayerCombat>())});
    // One sequence serves all hits of the frame; later hits only join the queue.
    if (!settling_) {
        settling_ = true;
        StartSequence(SettleAtEndOfFrame());
    }
}

kp::Sequence HitStop::SettleAtEndOfFrame() {
    co_await kp::EndOfFrame();
    settling_ = false;
    int frames = 0;
    bool heavy = false;
    for (const LandedHit& h : landed_) {
        // Being floored outranks being a finisher, and the hits are not added up: with the
        // defaults, a plain hit and a knock-down in one frame hold for 8 frames, not 11.
        if (Floored(h.receiver.get())) {
            frames = std::max(frames, knockDownFrames);
            heavy = true;
        } else if (h.finisher) {
            frames = std::max(frames, finisherFrames);
            heavy = true;
        } else {
            frames = std::max(frames, lightFrames);
        }
    }
    landed_.clear();
    if (heavy)
        if (auto* shake = GetComponent<CamShake>()) shake->Shake(heavyShake);
    Hold(frames);
}

void HitStop::Hold(int frames) {
    if (frames <= 0) return;
    if (!holding_) {
        // The speed is saved only when no hold is running; saving it again during one would store
        // 0, and the release would leave the game stopped.
        replacedScale_ = kp::Time::timeScale();
        holding_ = true;
    }
    // A hold of 3 set in frame 100 lasts through frame 103. Another 3 set in frame 101 extends it
    // to 104, while a shorter one never cuts it.
    lastHeldFrame_ = std::max(lastHeldFrame_, kp::Time::frameCount() + frames);
    kp::Time::SetTimeScale(0);
}

int HitStop::framesLeft() const {
    return holding_ ? static_cast<int>(std::max<int64_t>(0, lastHeldFrame_ - kp::Time::frameCount())) : 0;
}

void HitStop::Update() {
    // The frame that reaches the last held one still runs still (its time step was fixed when it
    // began); the next one runs at the replaced speed.
    if (holding_ && kp::Time::frameCount() >= lastHeldFrame_) Release();
}

void HitStop::OnDisable() {
    // Update cannot end the hold once the component is disabled, so time is released here.
    // Clearing the flag below lets the next hit start a new settling sequence.
    if (holding_) Release();
    landed_.clear();
    settling_ = false;
}

void HitStop::Release() {
    holding_ = false;
    if (kp::Time::timeScale() == 0) kp::Time::SetTimeScale(replacedScale_);
}

}  // namespace KEZO
