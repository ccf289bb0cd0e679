#pragma once
// The UI engine system: every frame it lays out each canvas (canvas scale, anchors, layout
// groups, sliders), hit-tests the pointers and sends their events, and, when it has a render
// device, draws the canvases as an overlay after the 3D views. Without a device (headless runs,
// tests) it keeps layout and events and draws nothing.
//
//   engine.AddSystem(std::make_unique<UISystem>(device));   // device may be nullptr
//
// Add it after the input system so that each frame's pointers are known when it runs.
//
// Pointers reach it in two ways, merged each frame (an injected pointer wins over a polled one
// with the same id):
//  - Pointer(id, position, down) for every pointer present this frame: a finger while it
//    touches (and once more with down = false in the frame it lifts), the mouse every frame
//    (down while the button is held; it hovers otherwise). A pointer not reported in a frame is
//    gone: a held one is released there, and it leaves what it was over.
//  - Unless SetPollInput(false), the platform Input's touches (finger ids; Ended lifts, Canceled
//    lifts without a click) and the mouse (pointer 0: pressed as Input's touch 0, hovering once it
//    has moved) are read in BeginFrame.
// Events are sent from BeginFrame, before the frame's Start and Update calls.
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace kezo::platform {

class Canvas;

class UISystem : public EngineSystem, public RenderOverlay {
  public:
    // Draws through `device` (overlay order `overlayOrder`) when it is not null; the device must
    // outlive the system.
    explicit UISystem(RenderDevice* device = nullptr, int overlayOrder = 100);
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The current engine's UI system, or nullptr.
    static UISystem* Current();

    // ---- Screen ----
    // Screen size in pixels used without a device (default 1920 x 1080).
    void SetScreenSize(const Vec2& pixels) { headlessScreen_ = pixels; }
    // The device's drawable size, else the size set above.
    Vec2 screenSize() const;

    // ---- Pointers ----
    // Reports a pointer present this frame at `screenPosition` (pixels, origin bottom-left).
    void Pointer(int id, const Vec2& screenPosition, bool down);
    // Ends a held pointer without a click (the system took the touch away).
    void CancelPointer(int id);
    // Reads the platform Input each frame (default on).
    void SetPollInput(bool poll) { pollInput_ = poll; }
    // Pixels a pressed pointer must move before a drag begins (default 10).
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }
    float dragThreshold() const { return dragThreshold_; }
    // True while pointer `id` is over a graphic that pointers hit.
    bool IsPointerOverUI(int id) const;

    // ---- Queries ----
    // Lays every canvas out now (for code that reads rectangles right after changing them).
    void LayoutNow();
    // The topmost graphic object that pointers hit at `screenPoint`, or nullptr.
    GameObject* Raycast(const Vec2& screenPoint);
    // Every hit graphic object at `screenPoint`, topmost first.
    std::vector<GameObject*> RaycastAll(const Vec2& screenPoint);
    // Lays out and builds the quads a frame would draw, in drawing order.
    const std::vector<UIQuad>& BuildDrawList();
    // Quads drawn by the last DrawOverlay.
    int quadsDrawn() const { return quadsDrawn_; }

    // ---- Engine hooks ----
    void BeginFrame() override;
    void Render() override;
    void OnSceneUnloading() override;
    void DrawOverlay(Canvas2D& canvas) override;

  private:
    struct Entry {
        Graphic* graphic;
        float alpha;
        bool blocks;
    };
    struct Report {
        Vec2 position{0};
        bool down = false;
        bool cancel = false;
        bool gone = false;
    };
    struct PointerState {
        int id = 0;
        bool known = false;
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool useThreshold = true;
        Vec2 position{0};
        Vec2 pressPosition{0};
        float pressTime = 0;
        int clickCount = 0;
        float lastClickTime = -1e9f;
        Ref<GameObject> press, rawPress, drag, enter, lastPress, lastHit;
        std::vector<Ref<GameObject>> hovered;
    };

    // The layout walk: every shown object under the root canvases in hierarchy order (parents
    // first, children in their order), with its UI components, listed once and walked every frame
    // until a structure change of the watched objects (Transform::watchedStructureChanges).
    struct WalkNode {
        GameObject* object = nullptr;
        RectTransform* rect = nullptr;
        int parent = -1;   // place in the walk; -1 for a canvas root
        uint32_t end = 0;  // the place after its subtree
        uint32_t firstPart = 0, partCount = 0;
        uint8_t kinds = 0;  // UIKind bits of all its components
    };
    struct WalkPart {
        Component* component;
        uint8_t kinds;
    };
    // What a walked object hands its children: its rectangle, its group alpha and raycast block.
    struct WalkState {
        UIRect rect;
        float alpha = 1.0f;
        bool blocks = true;
    };

    void LayoutAll(const Vec2& screen);
    void BuildWalk(const std::vector<Canvas*>& roots);
    void RunWalk();
    void BuildQuads();
    void PollInput();
    void ProcessPointers();
    void ProcessPointer(PointerState& s, const Report& r);
    void UpdateHover(PointerState& s, GameObject* hit, const Vec2& delta);
    void Press(PointerState& s, GameObject* hit);
    void DragStep(PointerState& s, GameObject* hit, const Vec2& delta);
    void Release(PointerState& s, GameObject* hit, bool cancel);
    PointerEventData MakeData(const PointerState& s, GameObject* hit, const Vec2& delta) const;
    template <class Handler, class Call>
    bool Execute(GameObject* target, Call call);
    template <class Handler>
    static GameObject* FindHandler(GameObject* start);

    RenderDevice* device_;
    Vec2 headlessScreen_{1920, 1080};
    bool pollInput_ = true;
    bool mouseSeen_ = false;
    float dragThreshold_ = 10.0f;
    std::vector<Entry> entries_;
    std::vector<UIQuad> quads_;
    std::vector<Canvas*> walkRoots_;
    uint64_t walkStructure_ = 0;
    std::vector<WalkNode> walk_;
    std::vector<WalkPart> walkParts_;
    std::vector<WalkState> walkState_;
    std::map<int, Report> reports_;
    std::map<int, PointerState> pointers_;
    uint64_t dispatched_ = 0;   // events sent so far
    uint64_t layoutStamp_ = 0;  // `dispatched_` when the hit list was built
    double lastTintTime_ = -1;
    int quadsDrawn_ = 0;
};

}  // namespace kezo::platform
