#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEvents.h"

namespace KEZO {

// A draggable marker of the position-selection panel: it follows the pointer in the world of the
// main camera, keeping its own depth.
class Revive_Pos_Control : public kezo::platform::Component,
                           public kezo::platform::IPointerDownHandler,
                           public kezo::platform::IDragHandler {
    KEZO_COMPONENT(Revive_Pos_Control)
  public:
    kezo::platform::Vec3 mousePos{0, 0, 0};  // the pointer's world position at the object's z
    kezo::platform::Vec3 offset{0, 0, 0};    // object position - mousePos at the press

    void OnPointerDown(const kezo::platform::PointerEventData& eventData) override;
    void OnDrag(const kezo::platform::PointerEventData& eventData) override;

  private:
    kezo::platform::Vec3 PointerWorld(const kezo::platform::Vec2& screen) const;
};

}  // namespace KEZO
