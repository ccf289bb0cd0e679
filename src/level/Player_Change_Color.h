#pragma once
// Gives a fighter copy one body material when it first becomes active: `Color_Chosen`, or a
// random one (kept in `Color_Chosen`) when it is -1.
#include <memory>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace kezo::platform {
class Material;
class SkinnedMeshRenderer;
}  // namespace kezo::platform

namespace KEZO {

class Player_Change_Color : public kp::Component {
    KEZO_COMPONENT(Player_Change_Color)
  public:
    kp::Ref<kp::SkinnedMeshRenderer> bodyRender;
    int Color_Chosen = -1;
    std::vector<std::shared_ptr<kp::Material>> bodyMaterial;

    void Start() override;
};

}  // namespace KEZO
