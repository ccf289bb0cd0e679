#pragma once
// Shows the start panel only in the scene of build index 1 (the menu), hides it elsewhere.
#include "platform/core/Component.h"

class UI_Start : public kezo::platform::Component {
    KEZO_COMPONENT(UI_Start)
  public:
    kezo::platform::Ref<kezo::platform::GameObject> Menu_Panel;

    void Start() override;
};
