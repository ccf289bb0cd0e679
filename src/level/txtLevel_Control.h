#pragma once
// The level caption: on the text element of the caption canvas created when a level starts, it
// reads "LEVEL : " and the current level, and removes the caption 2.5 s later.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class txtLevel_Control : public kp::Component {
    KEZO_COMPONENT(txtLevel_Control)
  public:
    void Start() override;
};

}  // namespace KEZO
