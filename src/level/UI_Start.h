#pragma once
// Shows the start panel only in the scene of build index 1 (the menu), hides it elsewhere.
#include "platform/Alias.h"
#include "platform/core/Component.h"

class UI_Start : public kp::Component {
    KEZO_COMPONENT(UI_Start)
  public:
    kp::Ref<kp::GameObject> Menu_Panel;

    void Start() override;
};
