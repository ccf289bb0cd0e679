#pragma once
// The results on a level-complete panel: the diamonds collected, the time, the best combo and the
// health left, and the stars they earned, popping in one after another. Each time the panel is
// shown it closes the level's record (LevelResults.Finish, which keeps the stars in the store);
// the tiles of the feats held are lit.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Text.h"

namespace KEZO {

struct LevelResult;

class Panel_LevelResults : public kp::Component {
    KEZO_COMPONENT(Panel_LevelResults)
  public:
    std::vector<kp::Ref<kp::Text>> stars;  // three star glyphs, left to right
    kp::Ref<kp::Text> txtDiamonds;
    kp::Ref<kp::Text> txtTime;
    kp::Ref<kp::Text> txtCombo;
    kp::Ref<kp::Text> txtHealth;
    kp::Ref<kp::Text> lblTime;  // the tile captions lit by their feat
    kp::Ref<kp::Text> lblCombo;
    kp::Ref<kp::Text> lblHealth;
    kp::Color starOn{0.94f, 0.71f, 0.16f, 1};
    kp::Color starOff{0.23f, 0.26f, 0.34f, 1};
    kp::Color featOn{0.94f, 0.71f, 0.16f, 1};
    kp::Color featOff{0.72f, 0.75f, 0.8f, 1};
    float starDelay = 0.5f;  // seconds (unscaled) before the first star
    float starGap = 0.3f;    // seconds (unscaled) between stars
    float starPop = 1.6f;    // size a star pops in at

    // Writes a result into the panel's texts (stars unlit; they light in Update).
    void Show(const LevelResult& result);
    // Stars lit so far.
    int starsLit() const { return lit_; }

    void OnEnable() override;
    void Update() override;

  private:
    int earned_ = 0;
    int lit_ = 0;
    float clock_ = 0;
};

}  // namespace KEZO
