// UI panels from scene files: authored click actions, sliders and their errors.
#include <limits>

#include "UiFixture.h"
#include "platform/core/Scene.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace kezo::testing {
namespace {

// A menu panel as a designer writes it. Button: 300 x 120 at the screen centre. Slider: 600 x 40
// centred at (960, 240), so x 660..1260 runs 0..1.
const char* kMenu = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [
    {"name": "Receiver", "components": [{"type": "RectTransform"}, {"type": "UiProbe"}]},
    {"name": "Panel", "active": false, "components": [{"type": "RectTransform"}]},
    {"name": "Play", "components": [
       {"type": "RectTransform", "sizeDelta": [300, 120]},
       {"type": "Image", "sprite": "builtin/RoundedRect", "imageType": "Sliced", "color": "#3a7bd5"},
       {"type": "Button", "colors": {"pressedColor": [0.7, 0.7, 0.7, 1]}, "onClick": [
         {"target": "Canvas/Receiver", "component": "UiProbe", "method": "Ping"},
         {"target": "Canvas/Receiver", "method": "Flag", "arg": true},
         {"target": "Canvas/Receiver", "method": "Count", "arg": 3},
         {"target": "Canvas/Receiver", "method": "Level", "arg": 0.5},
         {"target": "Canvas/Receiver", "method": "Name", "arg": "Trần"},
         {"target": "Canvas/Receiver", "method": "Pick", "arg": {"object": "Canvas/Panel"}},
         {"target": "Canvas/Panel", "method": "SetActive", "arg": true},
         {"target": "Canvas/Gone", "method": "Ping"},
         {"target": "Canvas/Receiver", "method": "Dance"},
         {"target": "Canvas/Receiver", "method": "Ping"}]}],
     "children": [{"name": "Label", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "Text", "text": "Play", "fontSize": 48, "alignment": "MiddleCenter", "raycastTarget": false}]}]},
    {"name": "Volume", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [600, 40]},
       {"type": "Slider", "fillRect": "Canvas/Volume/Fill Area/Fill", "handleRect": "Canvas/Volume/Handle Area/Handle",
        "value": 0.25, "onValueChanged": [{"target": "Canvas/Receiver", "method": "Level"}]}],
     "children": [
       {"name": "Background", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Image", "color": [0.2, 0.2, 0.2, 1]}]},
       {"name": "Fill Area", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
        "children": [{"name": "Fill", "components": [
          {"type": "RectTransform", "sizeDelta": [0, 0]}, {"type": "Image", "color": [0.3, 0.8, 0.3, 1]}]}]},
       {"name": "Handle Area", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
        "children": [{"name": "Handle", "components": [
          {"type": "RectTransform", "sizeDelta": [40, 0]}, {"type": "Image", "sprite": "builtin/Circle"}]}]}]}]}]})";

struct UiScene : UiFixture {
    TempDir assets;
    // Writes the scene and the build list that names it, swaps in a new engine with its own
    // UISystem, then loads the scene by its bare name and steps one frame. Each call replaces
    // engine and ui, so object pointers from an earlier load must not be used after it.
    void LoadMenu(const std::string& text) {
        assets.Write("build.json", R"({"scenes": ["scenes/Menu.json"]})");
        assets.Write("scenes/Menu.json", text);
        engine.reset();  // one engine at a time
        // Without the reset above, make_unique would build the new engine while the old one was
        // still alive, because assignment destroys the old object last.
        engine = std::make_unique<TestEngine>(assets.str(), false);
        ui = engine->engine->AddSystem(std::make_unique<UISystem>(nullptr));
        // This size puts the screen centre at (960, 540), which the tap and drag positions in the
        // tests rely on.
        ui->SetScreenSize(Vec2(1920, 1080));
        SceneManager::LoadScene("Menu");
        Step();
    }
    // Looks the probe up afresh on each call, so it stays right after a reload. It does not check
    // for null: a scene with a Receiver must be loaded.
    UiProbe* Receiver() { return FindObject("Receiver")->GetComponent<UiProbe>(); }
};

TEST_F(UiScene, UiScenePanelFromSceneFileWorks) {
    // The capture has to start before the load, since the warning about Canvas/Gone is logged
    // while the scene is read.
    LogCapture log;
    LoadMenu(kMenu);
    ASSERT_NE(FindObject("Play"), nullptr) << (log.Lines().empty() ? "" : log.Lines().back().text);
    EXPECT_TRUE(log.Contains("scenes/Menu.json") && log.Contains("no object at path 'Canvas/Gone'"))
        << "the loader warns about a path that leads nowhere";

    // The button's ten actions leave seven calls on the probe: SetActive goes to the Panel, one
    // target is missing and one method is unknown. The closing Ping shows that the list runs on
    // past the two that fail.
    Tap({960, 540});
    EXPECT_EQ(Receiver()->calls, (std::vector<std::string>{"Ping", "Flag:true", "Count:3", "Level:0.500000",
                                                           "Name:Trần", "Pick:Panel", "Ping"}));
    // The scene file has the Panel inactive, so this holds only if the SetActive action ran.
    EXPECT_TRUE(FindObject("Panel")->activeSelf());
    EXPECT_EQ(log.Count("Action 'Ping': target object 'Canvas/Gone' is missing"), 1);
    // An action that names no component is searched for on the target when it runs, so an unknown
    // method is reported at the tap and does not stop the load.
    EXPECT_EQ(log.Count("Action 'Dance': no component of 'Canvas/Receiver' has a method 'Dance'"), 1);

    // The slider: starts at 0.25 with its fill a quarter long, follows a press and a drag.
    auto* slider = FindObject("Volume")->GetComponent<Slider>();
    ui->LayoutNow();
    auto fill = FindObject("Fill")->GetComponent<RectTransform>()->GetWorldCorners();
    // Corners 0 and 2 lie diagonally opposite, so their x difference is the width: 0.25 of 600 is
    // 150.
    EXPECT_NEAR(fill[2].x - fill[0].x, 150, 1e-3f);
    // Drops the seven calls of the tap, so that the comparison below sees just the slider's own.
    Receiver()->calls.clear();
    // The press at x 1110 gives (1110 - 660) / 600 = 0.75. The drag ends at 1300, past the right
    // end at 1260, and the value is held at 1.
    Drag({1110, 240}, {{1300, 250}});
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(Receiver()->calls, (std::vector<std::string>{"Level:0.750000", "Level:1.000000"}))
        << "actions without an argument receive the new value";
    auto handle = FindObject("Handle")->GetComponent<RectTransform>()->GetWorldCorners();
    // The mean of two opposite corners is the handle's centre, which at value 1 sits on the
    // slider's right end.
    EXPECT_NEAR((handle[0].x + handle[2].x) * 0.5f, 1260, 1e-3f);

    // The label draws its four letters centred on the button.
    ui->BuildDrawList();
    auto* label = FindObject("Label")->GetComponent<Text>();
    EXPECT_EQ(label->layout().glyphs.size(), 4u);
    EXPECT_EQ(ui->Raycast({960, 540}), FindObject("Play")) << "the label lets taps through to the button";
}

// A copied button runs the actions written in the scene file, but a listener added in code stays
// with the original.
TEST_F(UiScene, UiSceneCopiesKeepAuthoredActionsAndDropCodeListeners) {
    LoadMenu(kMenu);
    GameObject* play = FindObject("Play");
    int codeCalls = 0;
    play->GetComponent<Button>()->onClick.AddListener([&] { ++codeCalls; });
    GameObject* copy = Instantiate(play, play->transform()->parent());
    // Moves the copy's centre to y 540 + 300 = 840. At 120 high it covers 780..900 and the
    // original 480..600, so each tap can reach just one of them.
    copy->GetComponent<RectTransform>()->SetAnchoredPosition(Vec2(0, 300));
    Step();
    Tap({960, 840});
    EXPECT_EQ(codeCalls, 0);
    // The same seven calls as from the original: the copy's actions still reach the one Receiver.
    EXPECT_EQ(Receiver()->calls.size(), 7u);
    Tap({960, 540});
    EXPECT_EQ(codeCalls, 1);
}

// Each case puts one faulty action into an otherwise valid scene and expects the load to fail with
// a log line that says where the fault is. The last case is a valid double, but 1e300 is far
// beyond the largest float, about 3.4e38.
TEST_F(UiScene, UiSceneBadActionsNameTheFileAndMember) {
    struct Case {
        // The action is JSON text placed in the scene as it stands; the message need only be part
        // of the log line.
        std::string action, message;
    } cases[] = {
        {R"({"target": "Canvas/Receiver", "component": "Nope", "method": "Ping"})",
         "unknown component type 'Nope'"},
        {R"({"target": "Canvas/Receiver", "component": "UiProbe", "method": "Dance"})",
         "'UiProbe' has no registered method 'Dance'"},
        {R"({"target": "Canvas/Receiver"})", "onClick[0].method: missing"},
        {R"({"method": "Ping"})", "onClick[0].target: missing"},
        {R"({"target": "Canvas/Receiver", "method": "Count", "arg": [1, 2]})",
         "expected true/false, a number"},
        {R"({"target": "Canvas/Receiver", "methd": "Ping"})", "methd: unknown member"},
        {R"({"target": "Canvas/Receiver", "method": "Level", "arg": 1e300})", "number out of range"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a line logged for an earlier one cannot satisfy this
        // one.
        LogCapture log;
        // The action becomes the sole entry of the list, which is why the index looked for below
        // is 0.
        LoadMenu(
            R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
            "children": [{"name": "Receiver", "components": [{"type": "UiProbe"}]},
                         {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Button",
                          "onClick": [)" +
            c.action + "]}]}]}]}");
        // A faulty action keeps the button from appearing at all, whereas a path that leads
        // nowhere only brings a warning.
        EXPECT_EQ(FindObject("Play"), nullptr) << c.action;
        bool named = false;
        // File, index and message must stand in the same line; spread over several lines they do
        // not count.
        for (const auto& line : log.Lines())
            named = named || (line.text.find("Menu.json") != std::string::npos &&
                              line.text.find("onClick[0]") != std::string::npos &&
                              line.text.find(c.message) != std::string::npos);
        EXPECT_TRUE(named) << c.action << "\n" << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
}

TEST_F(UiFixture, UiActionsGiveAWholeNumberMethodFloatsPastItsRangeSaturated) {
    // A float past int's range has no int value: the conversion was undefined (UBSan's report).
    GameObject* receiver = GameObject::Create("Receiver");
    auto* probe = receiver->AddComponent<UiProbe>();
    ActionList list;
    // 3e9 lies above the largest int, 2147483647, and -3e9 below the smallest, so both stop at the
    // limit. NaN becomes 0, and 42.9 loses its fraction.
    for (float f : {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN(), 42.9f})
        list.Add(receiver, "Count", "", Arg(f));
    list.Invoke();
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"Count:2147483647", "Count:-2147483648", "Count:0", "Count:42"}));
}

TEST_F(UiFixture, UiActionsBuiltInCodeRunInOrder) {
    GameObject* receiver = GameObject::Create("Receiver");
    auto* probe = receiver->AddComponent<UiProbe>();
    ActionList list;
    list.Add(receiver, "Count", "", 7);
    // With no argument of its own, this action takes the one passed to Invoke, 2.5, while Count
    // above keeps its fixed 7.
    list.Add(receiver, "Level", "UiProbe");
    // A named component limits the search to it: the probe has a Name method, but Transform is
    // asked and the action fails.
    list.Add(receiver, "Name", "Transform");
    LogCapture log;
    list.Invoke(Arg(2.5f));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Count:7", "Level:2.500000"}));
    EXPECT_EQ(log.Count("Action 'Name': component 'Transform' on 'Receiver' has no method 'Name'"), 1);
    // The list outlives its target. Once the object is gone, Invoke must report it by the name it
    // had, and probe may no longer be used.
    Destroy(receiver);
    Step();
    list.Invoke();
    EXPECT_EQ(log.Count("Action 'Count': target object 'Receiver' is missing"), 1);
}

}  // namespace
}  // namespace kezo::testing
