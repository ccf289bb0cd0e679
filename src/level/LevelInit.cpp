/*
 * Brings a scene to a playable state in one pass of Awake: engine settings first, then the
 * services, then the optional first screen. A service is created only if its flag is set and a
 * search finds no component of its type, so a scene may carry its own version of any of them.
 */
#include "level/LevelInit.h"

#include "audio/AudioPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "player/InputManager.h"
#include "ui/UIManager.h"
#include "world/CameraFollow.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(LevelInit) {
    t.Field("showMenuAtStart", &LevelInit::showMenuAtStart);
    t.Field("createUI", &LevelInit::createUI);
    t.Field("createInputManager", &LevelInit::createInputManager);
    t.Field("createAudioPlayer", &LevelInit::createAudioPlayer);
    t.Field("createGameCamera", &LevelInit::createGameCamera);
    t.Field("audioplayer", &LevelInit::audioplayer);
}

namespace {

// A copy of the named template at the world origin, unrotated; nullptr when the template is
// missing (the resource loader has logged why).
kp::GameObject* CreateService(const char* templateName) {
    kp::GameObject* source = kp::Resources::LoadTemplate(templateName);
    if (!source) return nullptr;
    return kp::Instantiate(source, kp::Vec3(0), kp::IdentityQuat());
}

}  // namespace

void LevelInit::Awake() {
    settings = GameSettings::Load();
    // Without settings the time scale and frame rate stay as they are.
    if (settings) {
        kp::Time::SetTimeScale(settings->timeScale);
        kp::Time::SetTargetFrameRate(settings->framerate);
    }

    // `audioplayer` is filled only by a creation here; it is not pointed at a player that the
    // scene already had.
    if (createAudioPlayer && !kp::FindObjectOfType<AudioPlayer>())
        audioplayer = CreateService(AudioPlayerTemplate);
    if (createInputManager && !kp::FindObjectOfType<InputManager>()) CreateService(InputManagerTemplate);
    if (createUI && !kp::FindObjectOfType<UIManager>()) CreateService(UITemplate);
    if (createGameCamera && !kp::FindObjectOfType<CameraFollow>()) CreateService(GameCameraTemplate);

    // Has to follow the creation of the UI, because the search below must be able to find a
    // UIManager made just above.
    if (!showMenuAtStart.empty()) {
        if (UIManager* ui = kp::FindObjectOfType<UIManager>())
            ui->ShowMenu(showMenuAtStart);
        else
            kp::Log::Warning("[LevelInit] No screen manager to open " + showMenuAtStart);
    }
}

}  // namespace KEZO
