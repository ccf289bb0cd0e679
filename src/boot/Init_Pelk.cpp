/*
 * Applies a scene's ad, orientation and time-scale settings, and holds two small helper
 * components. Init_Pelk runs Apply from Start and again after each scene load it is told of, until
 * OnDestroy unsubscribes it. ReMote_Constants stores a flag and moves on to scene 1 after a delay;
 * Ghep_Fixing sets gravity and removes objects by name.
 */
#include "boot/Init_Pelk.h"

#include "ads/Advertisements.h"
#include "boot/AdSettings.h"
#include "platform/ads/DeviceServices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/PersistentStore.h"

using namespace kezo::platform;

namespace PelkMobileAds {

namespace {
Ref<Init_Pelk> gInstance;
}

KEZO_REGISTER(Init_Pelk) {
    t.Field("isInit", &Init_Pelk::isInit);
    t.Field("isBanner", &Init_Pelk::isBanner);
    t.Field("isShowInter", &Init_Pelk::isShowInter);
    t.Field("isFixTimeScale", &Init_Pelk::isFixTimeScale);
    t.Field("bannerPosition", &Init_Pelk::bannerPosition);
    t.Field("bannerType", &Init_Pelk::bannerType);
    t.Field("isOrienChange", &Init_Pelk::isOrienChange);
    t.Field("screenOrientation", &Init_Pelk::screenOrientation);
}

Init_Pelk* Init_Pelk::instance() {
    return gInstance.get();
}

void Init_Pelk::Awake() {
    gInstance = this;
}

void Init_Pelk::Start() {
    Apply();
    SceneManager::sceneLoaded().Add(this, &Init_Pelk::OnSceneLoaded);
    subscribed_ = true;
}

void Init_Pelk::OnDestroy() {
    // A component destroyed before its Start has no subscription to remove.
    if (subscribed_) SceneManager::sceneLoaded().Remove(this, &Init_Pelk::OnSceneLoaded);
    // Another component's Awake may have taken over gInstance, so only the current holder clears
    // it.
    if (gInstance.get() == this) gInstance = nullptr;
}

void Init_Pelk::OnSceneLoaded(const SceneInfo&) {
    Apply();
}

void Init_Pelk::Apply() {
    if (isOrienChange) Screen::SetOrientation(screenOrientation);
    // Initialization comes before the banner and interstitial requests that depend on it.
    if (isInit) Advertisements::Instance().Initialize();
    if (isBanner)
        Advertisements::Instance().ShowBanner(bannerPosition, bannerType);
    else
        Advertisements::Instance().HideBanner();
    // Review mode holds back the interstitial only; the banner choice above still applies.
    if (isShowInter && !Constants::isReview) Advertisements::Instance().ShowInterstitial();
}

void Init_Pelk::Update() {
    // While the flag is set, a pause made through the time scale lasts only until the next Update.
    if (isFixTimeScale && Time::timeScale() != 1.0f) Time::SetTimeScale(1.0f);
}

KEZO_REGISTER(ReMote_Constants) {
    t.Field("isRemote_Enable", &ReMote_Constants::isRemote_Enable);
}

void ReMote_Constants::Start() {
    StartSequence(StoreAndGoOn());
}

Sequence ReMote_Constants::StoreAndGoOn() {
    co_await Seconds(5.0f);
    Log::Info(std::string("isRemote_Enable = ") + (isRemote_Enable ? "True" : "False"));
    // Stored before the load, so code in scene 1 can already read the flag.
    Prefs::SetInt("isRemote_Enable", isRemote_Enable ? 1 : 0);
    SceneManager::LoadScene(1);
}

KEZO_REGISTER(Ghep_Fixing) {
    t.Field("txtName2Kill", &Ghep_Fixing::txtName2Kill);
    t.Field("Gravity2d", &Ghep_Fixing::Gravity2d);
}

void Ghep_Fixing::Start() {
    // Zero means keep the current gravity; a value of -20 sets the vector (0, -20).
    if (Gravity2d != 0) SetGravity2D(Vec2(0, Gravity2d));
}

void Ghep_Fixing::Update() {
    for (auto it = txtName2Kill.begin(); it != txtName2Kill.end();) {
        // A name is looked up on every Update until an object is found, then dropped from the
        // list, so each entry removes one object, even one that appears late.
        if (GameObject* target = FindObject(*it)) {
            Destroy(target);
            it = txtName2Kill.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace PelkMobileAds
