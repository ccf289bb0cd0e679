#pragma once
// Small boot-side scene components: a per-scene alternative to the boot driver's per-scene rules
// (Init_Pelk), a minimal boot scene that stores one switch and moves on (ReMote_Constants), and a
// scene fix-up that removes named objects and sets the 2D gravity (Ghep_Fixing).
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderDevice.h"

namespace PelkMobileAds {

class Init_Pelk : public kp::Component {
    KEZO_COMPONENT(Init_Pelk)
  public:
    bool isInit = true;
    bool isBanner = true;
    bool isShowInter = false;
    bool isFixTimeScale = false;
    BannerPosition bannerPosition = BannerPosition::TOP;
    BannerType bannerType = BannerType::Banner;
    bool isOrienChange = false;
    kp::ScreenOrientation screenOrientation = kp::ScreenOrientation::LandscapeLeft;

    // The last one created that still lives, or nullptr.
    static Init_Pelk* instance();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Apply();
    void OnSceneLoaded(const kp::SceneInfo& scene);
    bool subscribed_ = false;
};

class ReMote_Constants : public kp::Component {
    KEZO_COMPONENT(ReMote_Constants)
  public:
    bool isRemote_Enable = false;
    void Start() override;

  private:
    kp::Sequence StoreAndGoOn();
};

class Ghep_Fixing : public kp::Component {
    KEZO_COMPONENT(Ghep_Fixing)
  public:
    std::vector<std::string> txtName2Kill;
    float Gravity2d = 0;
    void Start() override;
    void Update() override;
};

}  // namespace PelkMobileAds
