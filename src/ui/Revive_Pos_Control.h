#pragma once
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEvents.h"

namespace KEZO {

// A draggable marker of the position-selection panel: it follows the pointer in the world of the
// main camera, keeping its own depth.
class Revive_Pos_Control : public kp::Component, public kp::IPointerDownHandler, public kp::IDragHandler {
    KEZO_COMPONENT(Revive_Pos_Control)
  public:
    kp::Vec3 mousePos{0, 0, 0};  // the pointer's world position at the object's z
    kp::Vec3 offset{0, 0, 0};    // object position - mousePos at the press

    void OnPointerDown(const kp::PointerEventData& eventData) override;
    void OnDrag(const kp::PointerEventData& eventData) override;

  private:
    kp::Vec3 PointerWorld(const kp::Vec2& screen) const;
};

}  // namespace KEZO
