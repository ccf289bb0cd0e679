/*
 * Awake picks a template, then either reuses the fighter already tagged as the player or replaces
 * it with a new copy; both paths end in Place. Only a new copy sets checkPending_, which OnEnable
 * consumes to start CheckSequence. That sequence measures the distance to the spawn point twice
 * and only logs what it finds; it does not move the fighter back.
 */
#include "level/PlayerSpawnPoint.h"

#include <cstdio>

#include "data/CombatTypes.h"
#include "data/GlobalPlayerData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(PlayerSpawnPoint) {
    t.Field("defaultPlayerPrefab", &PlayerSpawnPoint::defaultPlayerPrefab);
}

namespace {

std::string TwoDecimals(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
    return buffer;
}

std::string Position(const kp::Vec3& p) {
    return "(" + TwoDecimals(p.x) + ", " + TwoDecimals(p.y) + ", " + TwoDecimals(p.z) + ")";
}

}  // namespace

void PlayerSpawnPoint::Awake() {
    kp::GameObject* prefab =
        GlobalPlayerData::Player1Prefab ? GlobalPlayerData::Player1Prefab.get() : defaultPlayerPrefab.get();
    if (!prefab) {
        kp::Log::Error(
            "[PlayerSpawnPoint] No fighter to spawn: assign a default player prefab to the spawn point " +
            name());
        return;
    }

    // Reuse is decided by comparing object names, so a tagged fighter with any other name is
    // replaced by a copy of the template.
    if (kp::GameObject* existing = kp::FindWithTag(TagName::Player)) {
        if (existing->name() == prefab->name()) {
            spawned_ = existing;
            Place(existing);
            return;
        }
        // Untagged at once, so that nothing finds the outgoing fighter before it is gone.
        existing->SetTag(std::string(TagName::Untagged));
        kp::Destroy(existing);
    }

    kp::GameObject* player = kp::Instantiate(prefab, transform()->position(), transform()->rotation());
    if (!player) return;
    spawned_ = player;
    Place(player);
    checkPending_ = true;
}

// Sequences start once the component is enabled, which follows Awake at once.
void PlayerSpawnPoint::OnEnable() {
    if (!checkPending_) return;
    // Cleared before the sequence starts, so disabling and enabling the component again does not
    // repeat the check.
    checkPending_ = false;
    StartSequence(CheckSequence(spawned_));
}

void PlayerSpawnPoint::Place(kp::GameObject* player) const {
    const kp::Vec3 position = transform()->position();
    const kp::Quat rotation = transform()->rotation();
    // The body gets the pose as well as the transform, and its velocities are zeroed so that a
    // reused fighter does not carry its old motion into the level.
    player->transform()->SetPositionAndRotation(position, rotation);
    if (kp::Rigidbody* body = player->GetComponent<kp::Rigidbody>()) {
        body->SetPosition(position);
        body->SetVelocity(kp::Vec3(0));
        body->SetAngularVelocity(kp::Vec3(0));
    }
    kp::Physics::SyncTransforms();
}

// Holds a Ref and tests it after each wait, because the fighter may be destroyed in between. The
// second check comes half a second after the first one, not after the spawn.
kp::Sequence PlayerSpawnPoint::CheckSequence(kp::Ref<kp::GameObject> player) {
    co_await kp::NextFrame();
    if (player) CheckPosition(player.get(), "sau 1 frame");
    co_await kp::Seconds(0.5f);
    if (player) CheckPosition(player.get(), "sau 0.5s");
}

void PlayerSpawnPoint::CheckPosition(const kp::GameObject* player, const std::string& label) const {
    const kp::Vec3 at = player->transform()->position();
    const kp::Vec3 spawn = transform()->position();
    const float d = glm::distance(at, spawn);
    // A drift of exactly 0.5 passes silently; a fighter 0.6 above the spawn point is logged with
    // "0.60".
    if (d <= kAllowedDrift) return;
    kp::Log::Warning("[PlayerSpawnPoint] Player lệch " + TwoDecimals(d) + " so với spawn " + label + ": " +
                     Position(at) + " (spawn " + Position(spawn) + ", spawn point: " + name() + ")");
}

}  // namespace KEZO
