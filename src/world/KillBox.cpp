#include "world/KillBox.h"

#include "data/CombatTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "ui/UIFader.h"
#include "ui/UIManager.h"
#include "world/FindPlayers.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {
constexpr float kRestartFade = 0.7f;  // seconds
}  // namespace

KEZO_REGISTER(KillBox) {
    t.Field("RestartOnPlayerKill", &KillBox::RestartOnPlayerKill);
    t.Field("RestartOnEnemyKill", &KillBox::RestartOnEnemyKill);
}

void KillBox::OnTriggerEnter(kp::Collider& other) {
    // A unit's collider may sit on a child of its body: the whole unit goes.
    kp::Rigidbody* body = other.attachedRigidbody();
    kp::GameObject* entering = body ? body->gameObject() : other.gameObject();
    if (entering->destroyRequested()) return;  // its other colliders already came in
    if ((RestartOnPlayerKill && IsPlayer(entering)) ||
        (RestartOnEnemyKill && entering->CompareTag(TagName::Enemy)))
        StartSequence(RestartLevel());
    // An enemy lost here dies as one first: its wave counts it gone. Taken away without its death,
    // it stayed on the wave's list for good, and the gate ahead never opened.
    if (entering->CompareTag(TagName::Enemy)) entering->SendMessage("Death");
    kp::Destroy(entering);
}

kp::Sequence KillBox::RestartLevel() {
    UIManager* screens = UIManager::instance.get();
    if (screens && screens->UI_fader) {
        screens->UI_fader->Fade(FADE::FadeOut, kRestartFade, 0);
        co_await kp::Seconds(kRestartFade);
    }
    kp::Time::SetTimeScale(1);
    kp::SceneManager::LoadScene(kp::SceneManager::GetActiveScene().name);
}

}  // namespace KEZO
