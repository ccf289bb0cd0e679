#pragma once
// Pointer events of the UI: what a handler receives and the small interfaces a component
// implements to receive them. A component opts in by deriving from the interface:
//
//   class Stick : public Component, public IPointerDownHandler, public IDragHandler { ... };
//
// The UI system hit-tests the pointer against the graphics of every canvas, topmost first, and
// sends each event to the first object, from the hit one up through its parents, that has an
// enabled component implementing the event's interface (enter and exit go to every object
// the pointer entered or left). Drag and release go to the object that took the press, even when
// the pointer has moved off it. A click is a press and a release over the same handler.
#include <cstdint>

#include "platform/core/Math.h"

namespace kezo::platform {

class CameraView;
class GameObject;

struct PointerEventData {
    int pointerId = 0;                            // finger id; the mouse is pointer 0
    Vec2 position{0};                             // screen pixels, origin bottom-left
    Vec2 delta{0};                                // movement since the last frame, pixels
    Vec2 pressPosition{0};                        // where the press began, pixels
    float pressTime = 0;                          // unscaled seconds of the press
    int clickCount = 0;                           // 2 for a double click (presses within 0.3 s)
    bool dragging = false;                        // a drag has begun (moved past the drag threshold)
    bool eligibleForClick = false;                // releasing now would click
    GameObject* pointerEnter = nullptr;           // the object the pointer is over (deepest hit)
    GameObject* pointerPress = nullptr;           // the object that took the press
    GameObject* rawPointerPress = nullptr;        // the object hit by the press
    GameObject* pointerDrag = nullptr;            // the object receiving drag events
    GameObject* pointerCurrentRaycast = nullptr;  // the graphic under the pointer now
    // Camera of the canvas under the pointer: nullptr for overlay canvases (world = screen).
    const CameraView* enterEventCamera = nullptr;
    const CameraView* pressEventCamera = nullptr;
};

class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    // The pointer moved over this object or one of its children.
    virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
  public:
    virtual ~IPointerExitHandler() = default;
    // The pointer left this object and its children (or went away).
    virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    // A press began over this object.
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    // The press this object took ended, wherever the pointer is now.
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    // A press and release over this object.
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    // The pressed pointer moved past the drag threshold.
    virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
};

class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    // The pressed pointer moved (after the drag began); sent wherever the pointer is.
    virtual void OnDrag(const PointerEventData& eventData) = 0;
    // False: drags start with the first movement instead of after the drag threshold.
    virtual bool UsesDragThreshold() const { return true; }
};

class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    // The dragging pointer was released.
    virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};

}  // namespace kezo::platform
