#pragma once
// Gives a fighter copy a random body model when it first becomes active: one of `Mesh_Change`,
// uniformly, whose index is kept in `index`.
#include <memory>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace kezo::platform {
class ArticulatedMesh;
class SkinnedMeshRenderer;
}  // namespace kezo::platform

namespace KEZO {

class Player_Change_Mess : public kp::Component {
    KEZO_COMPONENT(Player_Change_Mess)
  public:
    kp::Ref<kp::SkinnedMeshRenderer> myMesh;
    std::vector<std::shared_ptr<kp::ArticulatedMesh>> Mesh_Change;
    int index = 0;  // the pick

    void Start() override;
};

}  // namespace KEZO
