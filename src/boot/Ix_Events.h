#pragma once
// Named event runner: authored entries run by name, optionally after a delay written into the
// request ("Intro, 2.5"); entries whose name contains "RewardAds" run only after a rewarded ad was
// watched to the end; "Start" and "ReviewOn"/"ReviewOff" run when the scene starts. It also carries
// the scene operations authored actions use (load, restart, home, rate, interstitials).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boot/AdSettings.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/ActionList.h"

namespace KEZO {

struct EventEntry {
    std::string eventName;
    std::string GhiChú;
    kp::ActionList orlaEvent;
    static void Reflect(kp::RecordBuilder<EventEntry>& r);
};

class Ix_Events : public kp::Component {
    KEZO_COMPONENT(Ix_Events)
  public:
    // The live runner of the current scene, or nullptr.
    static Ix_Events* instance();

    std::string GhiChú;
    std::vector<EventEntry> eventGameEntries;
    // Name -> index into eventGameEntries, built at creation (the first entry of a name wins).
    std::map<std::string, size_t> namedEvents;
    std::shared_ptr<PelkMobileAds::AdSettings> adSetting;

    // Runs an entry; "name, seconds" runs it that many seconds later.
    void StartEventByName(const std::string& eventName);
    // After `_timer` seconds, StartEventByName(eventName).
    void StartEvent_Delay(const std::string& eventName, float _timer);
    // The boot configuration's review flag.
    bool isReview() const;
    void GhiChu(const std::string& _ghichu);

    // ---- Scene operations ----
    void loadTheScene(const std::string& _scene);
    void loadTheScene(int _scene);
    // Authored actions' form: a build index given as a number, or a scene name.
    void loadTheSceneArg(const std::string& scene);
    void Go_Home();
    void OnClick_ResetScene();
    void OnClick_NextScene();
    void Set_timeScale(float _T);
    void DestroyObj(const std::string& _name);
    void ShowAds();
    void ShowInterDelay(float _time, float _percent);
    void btnRate();
    void OnClick_ShowPopup();
    void PlaySound_Button() {}
    // The file name of a build index's scene, without folder and extension.
    static std::string sceneNameFromIndex(int BuildIndex);
    // The first build index whose scene has this name, or -1.
    static int sceneIndexFromName(const std::string& sceneName);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    kp::Sequence TimedRun(std::string name, float delay);
    kp::Sequence DelayedStart(std::string name, float delay);
    kp::Sequence LoadAfter(std::string scene, float delay);
    kp::Sequence InterAfter(float time, float percent);
    bool live_ = false;
};

}  // namespace KEZO
