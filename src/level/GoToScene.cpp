/*
 * Gives authored controls one place to change scenes, with loads by name and by build index taking
 * different routes. Names go through LoadAfter, which waits 0.3 s before loading, while an index
 * loads at once. Go_Home and loadTheSceneArg only decide which of the two applies and then call
 * the matching loadTheScene overload. Start fills `adSetting`, which Go_Home reads, before it runs
 * the first event step.
 */
#include "level/GoToScene.h"

#include <cctype>
#include <charconv>

#include "ads/Advertisements.h"
#include "boot/LoadData_ATT.h"
#include "platform/ads/DeviceServices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/net/SystemBrowser.h"

namespace kp = kezo::platform;

KEZO_REGISTER(GoToScene) {
    ReflectEventSteps(t);
    t.Method("StartEvent_Delay1s", &GoToScene::StartEvent_Delay1s);
    t.Method("StartEvent_Delay2s", &GoToScene::StartEvent_Delay2s);
    t.Method("StartEvent_Delay3s", &GoToScene::StartEvent_Delay3s);
    t.Method("loadTheScene", &GoToScene::loadTheSceneArg);
    t.Method("Go_Home", &GoToScene::Go_Home);
    t.Method("OnClick_ResetScene", &GoToScene::OnClick_ResetScene);
    t.Method("OnClick_NextScene", &GoToScene::OnClick_NextScene);
    t.Method("Set_timeScale", &GoToScene::Set_timeScale);
    t.Method("DestroyObj", &GoToScene::DestroyObj);
    t.Method("ShowAds", &GoToScene::ShowAds);
    t.Method("btnRate", &GoToScene::btnRate);
    t.Method("OnClick_ShowPopup", &GoToScene::OnClick_ShowPopup);
    t.Method("PlaySound_Button", &GoToScene::PlaySound_Button);
    t.Method("CheckTo_Start_Event_IxChoice", &GoToScene::CheckTo_Start_Event_IxChoice);
}

void GoToScene::Awake() {
    instance = this;
}

void GoToScene::Start() {
    if (auto* boot = PelkMobileAds::LoadData_ATT::instance(); boot && boot->adSettings)
        adSetting = boot->adSettings;
    else
        adSetting = PelkMobileAds::AdSettings::Load();  // a scene started without the boot scene
    // Comes after `adSetting` is filled, so a step that leads to Go_Home finds the configured
    // scene names.
    if (!eventGame.empty()) StartEvent(0);
}

void GoToScene::loadTheScene(const std::string& _scene) {
    // Lifts a pause made through Set_timeScale before the load is requested.
    kp::Time::SetTimeScale(1);
    StartSequence(LoadAfter(_scene, 0.3f));
}

void GoToScene::loadTheScene(int _scene) {
    kp::Time::SetTimeScale(1);
    kp::SceneManager::LoadScene(_scene);
}

void GoToScene::loadTheSceneArg(const std::string& _scene) {
    // Only a non-empty string made up entirely of digits counts as a number: "12" becomes index 12
    // and "007" index 7, while "-1", "2b" and "" go the name way. The cast matters because isdigit
    // is undefined for negative char values.
    bool digits = !_scene.empty();
    for (char c : _scene)
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    // A number past int's range names no build index; it is looked for as a scene name instead.
    int index = 0;
    if (digits && std::from_chars(_scene.data(), _scene.data() + _scene.size(), index).ec == std::errc())
        loadTheScene(index);
    else
        loadTheScene(_scene);
}

void GoToScene::Go_Home() {
    kp::Time::SetTimeScale(1);
    const auto* boot = PelkMobileAds::LoadData_ATT::instance();
    // Without the boot object the normal scenes apply, not the review ones.
    const bool review = boot && boot->isReview;
    std::string name;
    if (adSetting) {
        const std::string& home = review ? adSetting->homeScene_review : adSetting->homeScene;
        const std::string& first = review ? adSetting->sceneLoad_review : adSetting->sceneLoad;
        // The home scene wins and the first scene stands in when it is empty. If both are empty,
        // or there are no settings, `name` stays empty and build index 0 is loaded below.
        name = !home.empty() ? home : first;
    }
    if (!name.empty())
        loadTheScene(name);
    else
        loadTheScene(0);
}

void GoToScene::OnClick_ResetScene() {
    kp::Time::SetTimeScale(1);
    // The name is read now, before the delay, so the scene that was active at the click is the one
    // reloaded.
    StartSequence(LoadAfter(kp::SceneManager::GetActiveScene().name, 0.3f));
}

void GoToScene::OnClick_NextScene() {
    kp::SceneManager::LoadScene(kp::SceneManager::GetActiveScene().buildIndex + 1);
}

void GoToScene::Set_timeScale(float _T) {
    kp::Time::SetTimeScale(_T);
}

void GoToScene::DestroyObj(const std::string& _name) {
    if (kp::GameObject* target = kp::FindObject(_name)) kp::Destroy(target);
}

void GoToScene::ShowAds() {
    Advertisements::Instance().ShowInterstitial();
}

kp::Sequence GoToScene::ShowinterDelay(float _time, float _percent) {
    co_await kp::Seconds(_time);
    // The draw is made after the wait, not at the start. A `_percent` of 30 passes for draws below
    // 30, and 0 lets none pass.
    if (kp::Random::Range(0.0f, 100.0f) < _percent) Advertisements::Instance().ShowInterstitial();
}

std::string GoToScene::StorePageUrl(const std::string& applicationId) {
    return "https://play.google.com/store/apps/details?id=" + applicationId;
}

void GoToScene::btnRate() {
    // The identifier travels as part of one argument to the opener; no shell sees it.
    kp::OpenExternalUrl(StorePageUrl(kp::ApplicationIdentifier()));
}

void GoToScene::OnClick_ShowPopup() {
    kp::Log::Info("OnClick_ShowPopup");
}

std::string GoToScene::sceneNameFromIndex(int BuildIndex) {
    std::string path = kp::SceneManager::GetScenePathByBuildIndex(BuildIndex);
    // The folders go first, so a dot in a folder name is not taken for the extension:
    // "Scenes/v1.2/Home.unity" becomes "Home.unity" and then "Home".
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

int GoToScene::sceneIndexFromName(const std::string& sceneName) {
    // Compares bare names, case included, so of two scenes with the same name in different folders
    // the one with the lower index is found.
    for (int i = 0; i < kp::SceneManager::sceneCountInBuildSettings(); ++i)
        if (sceneNameFromIndex(i) == sceneName) return i;
    return -1;
}

// `scene` is taken by value on purpose: the coroutine goes on after its caller has returned, and a
// reference to the caller's string could dangle by then.
kp::Sequence GoToScene::LoadAfter(std::string scene, float delay) {
    co_await kp::Seconds(delay);
    kp::SceneManager::LoadScene(scene);
}
