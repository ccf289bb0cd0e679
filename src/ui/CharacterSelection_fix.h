#pragma once
// Makes sure the roster screen is open half a second after the menu starts.
#include <memory>

#include "data/LevelData.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class CharacterSelection_fix : public kp::Component {
    KEZO_COMPONENT(CharacterSelection_fix)
  public:
    std::shared_ptr<LevelData> myLevelData;  // loaded at start; not otherwise used

    void Start() override;

  private:
    kp::Sequence CheckScreen();
};

}  // namespace KEZO
