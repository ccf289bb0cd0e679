#pragma once
// Scene navigation for authored controls: loading scenes by name or build index, going home,
// restarting, the next scene, the store page, interstitials and the time scale, plus a list of
// event steps of which slot 0 runs when the component first becomes active.
#include <memory>
#include <string>

#include "boot/AdSettings.h"
#include "level/EventSteps.h"
#include "platform/Alias.h"

class GoToScene : public EventSteps {
    KEZO_COMPONENT(GoToScene)
  public:
    // The component of the current scene (the most recently created).
    static inline kp::Ref<GoToScene> instance;

    // The ad settings of the boot configuration: they name the home and first scenes.
    std::shared_ptr<PelkMobileAds::AdSettings> adSetting;

    // After 1, 2 or 3 seconds of game time, StartEvent(_index).
    void StartEvent_Delay1s(int _index) { StartEventAfter(_index, 1.0f); }
    void StartEvent_Delay2s(int _index) { StartEventAfter(_index, 2.0f); }
    void StartEvent_Delay3s(int _index) { StartEventAfter(_index, 3.0f); }

    // Time scale 1; after 0.3 s loads the scene of that name.
    void loadTheScene(const std::string& _scene);
    // Time scale 1; loads the scene of that build index at once.
    void loadTheScene(int _scene);
    // Authored form: a number is a build index, anything else a scene name.
    void loadTheSceneArg(const std::string& _scene);
    // Time scale 1; loads the home scene of the current mode (review or not), else build index 0.
    void Go_Home();
    // Time scale 1; after 0.3 s reloads the active scene by its name.
    void OnClick_ResetScene();
    // Loads the scene after the active one in the build list at once (time scale unchanged).
    void OnClick_NextScene();
    // Sets the game time scale (0 pauses).
    void Set_timeScale(float _T);
    // Destroys the scene object of that name, if there is one.
    void DestroyObj(const std::string& _name);
    // Asks the ad façade for a paced interstitial.
    void ShowAds();
    // A sequence: after `_time` seconds, with a chance of `_percent` in 100, a paced interstitial.
    // Start it on any component (StartSequence(GoToScene::ShowinterDelay(5, 30))).
    static kp::Sequence ShowinterDelay(float _time, float _percent);
    // Opens this app's store page in the system browser.
    void btnRate();
    void OnClick_ShowPopup();
    // Placeholders that authored controls may call; they do nothing.
    void PlaySound_Button() {}
    void CheckTo_Start_Event_IxChoice() {}

    // The build path of a scene, cut after the last "/" and before the last "." ("" when none).
    static std::string sceneNameFromIndex(int BuildIndex);
    // The first build index whose scene is called `sceneName`, or -1.
    static int sceneIndexFromName(const std::string& sceneName);
    // The store page address of an application identifier.
    static std::string StorePageUrl(const std::string& applicationId);

    void Awake() override;
    void Start() override;

  protected:
    const char* NotePrefix() const override { return "GotoScene Event: "; }

  private:
    kp::Sequence LoadAfter(std::string scene, float delay);
};
