#pragma once
// A headless engine with the UI system on a 1920x1080 screen (canvas scale 1), helpers that
// build canvases and rectangles in code, and a probe component that records pointer events and
// exposes methods for authored actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

namespace kezo::testing {

using namespace kezo::platform;

class UiProbe : public Component,
                public IPointerEnterHandler,
                public IPointerExitHandler,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler,
                public IBeginDragHandler,
                public IDragHandler,
                public IEndDragHandler {
    KEZO_COMPONENT(UiProbe)
  public:
    std::vector<std::string> events;
    std::vector<PointerEventData> data;
    bool thresholdFree = false;

    // Methods for authored actions.
    std::vector<std::string> calls;
    void Ping() { calls.push_back("Ping"); }
    void Flag(bool v) { calls.push_back(std::string("Flag:") + (v ? "true" : "false")); }
    void Count(int v) { calls.push_back("Count:" + std::to_string(v)); }
    void Level(float v) { calls.push_back("Level:" + std::to_string(v)); }
    void Name(std::string v) { calls.push_back("Name:" + v); }
    void Pick(GameObject* g) { calls.push_back("Pick:" + (g ? g->name() : std::string("null"))); }

    void Record(const char* what, const PointerEventData& d) {
        events.push_back(what);
        data.push_back(d);
    }
    void OnPointerEnter(const PointerEventData& d) override { Record("enter", d); }
    void OnPointerExit(const PointerEventData& d) override { Record("exit", d); }
    void OnPointerDown(const PointerEventData& d) override { Record("down", d); }
    void OnPointerUp(const PointerEventData& d) override { Record("up", d); }
    void OnPointerClick(const PointerEventData& d) override { Record("click", d); }
    void OnBeginDrag(const PointerEventData& d) override { Record("begin", d); }
    void OnDrag(const PointerEventData& d) override { Record("drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Record("end", d); }
    bool UsesDragThreshold() const override { return !thresholdFree; }
};

struct UiFixture : ::testing::Test {
    std::unique_ptr<TestEngine> engine;
    UISystem* ui = nullptr;

    void SetUp() override {
        Log::SetEcho(false);
        engine = std::make_unique<TestEngine>("", false);
        ui = engine->engine->AddSystem(std::make_unique<UISystem>(nullptr));
        ui->SetScreenSize(Vec2(1920, 1080));
    }
    void TearDown() override {
        engine.reset();
        Log::SetEcho(true);
    }

    static GameObject* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject* g = GameObject::Create(name);
        g->AddComponent<RectTransform>();
        g->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        return g;
    }
    // A rectangle of `size` whose centre sits `pos` units from the parent's centre.
    static GameObject* MakeRect(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetParent(parent->transform(), false);
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return g;
    }
    static Button* MakeButton(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* g = MakeRect(name, parent, pos, size);
        g->AddComponent<Image>();
        return g->AddComponent<Button>();
    }

    void Step(int frames = 1) { engine->engine->RunFrames(frames); }
    // Press and release at `p` on the next two frames, then one frame without the pointer.
    void Tap(Vec2 p, int id = 0) {
        ui->Pointer(id, p, true);
        Step();
        ui->Pointer(id, p, false);
        Step();
        Step();
    }
    // Press at `from`, move through `path` (one frame each) and release at the last point.
    void Drag(Vec2 from, const std::vector<Vec2>& path, int id = 0) {
        ui->Pointer(id, from, true);
        Step();
        for (Vec2 p : path) {
            ui->Pointer(id, p, true);
            Step();
        }
        ui->Pointer(id, path.empty() ? from : path.back(), false);
        Step();
        Step();
    }
};

}  // namespace kezo::testing
