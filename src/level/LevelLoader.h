#pragma once
// A loading screen: one second after it first becomes active it shows itself, loads the scene of
// build index `SceneID_Load` in the background and shows the progress on a bar and as a
// percentage; the new scene takes over as soon as it has loaded.
#include <memory>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

class LevelLoader : public kp::Component {
    KEZO_COMPONENT(LevelLoader)
  public:
    int SceneID_Load = 0;  // build index of the scene to load
    kp::Ref<kp::GameObject> loadingScreen;
    kp::Ref<kp::Slider> slider_progress;  // 0..1
    kp::Ref<kp::Text> txtProgress;

    // Shows a load progress (0..0.9 while loading) as p = progress / 0.9: the bar at p, the
    // text ceil(p x 100) followed by "%".
    void ShowProgress(float progress);

    void Start() override;

  private:
    kp::Sequence LoadAsynchronously();
};
