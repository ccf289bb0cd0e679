// Pointer events and buttons: hit testing, click rules, listeners, drags and several pointers.
#include "UiFixture.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

namespace kezo::testing {

KEZO_REGISTER(UiProbe) {
    t.Method("Ping", &UiProbe::Ping);
    t.Method("Flag", &UiProbe::Flag);
    t.Method("Count", &UiProbe::Count);
    t.Method("Level", &UiProbe::Level);
    t.Method("Name", &UiProbe::Name);
    t.Method("Pick", &UiProbe::Pick);
}

namespace {

// The screen centre is (960, 540); a 200 x 100 button there spans x 860..1060, y 490..590.
TEST_F(UiFixture, UiButtonClickInsideRunsListenersOnceAndOutsideNot) {
    // Points are in screen pixels with y growing upwards: the top edge is at 540 + 50 = 590, so y
    // 600 is just above the button.
    struct Case {
        Vec2 press, release;
        int clicks;
    } cases[] = {
        {{960, 540}, {960, 540}, 1},    // middle
        {{861, 491}, {861, 491}, 1},    // just inside the bottom-left corner
        {{1059, 589}, {1059, 589}, 1},  // just inside the top-right corner
        {{850, 540}, {850, 540}, 0},    // left of it
        {{960, 600}, {960, 600}, 0},    // above it
        {{960, 540}, {1200, 540}, 0},   // released off it
        {{1200, 540}, {960, 540}, 0},   // pressed off it
    };
    GameObject* canvas = MakeCanvas();
    Button* button = MakeButton("Play", canvas, Vec2(0), Vec2(200, 100));
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    for (const Case& c : cases) {
        // Reset for each row, so that a wrong click in one case does not spoil the next.
        clicks = 0;
        // Press, move while held, lift, each in a step of its own, so a release elsewhere is first
        // seen as a held pointer leaving the button. The last step has no new report and would
        // still catch a late or second click.
        ui->Pointer(0, c.press, true);
        Step();
        ui->Pointer(0, c.release, true);
        Step();
        ui->Pointer(0, c.release, false);
        Step();
        Step();
        EXPECT_EQ(clicks, c.clicks) << "press " << c.press.x << "," << c.press.y << " release " << c.release.x
                                    << "," << c.release.y;
    }
}

TEST_F(UiFixture, UiButtonListenersCanBeRemovedAndReplaced) {
    GameObject* canvas = MakeCanvas();
    Button* button = MakeButton("Lock", canvas, Vec2(0), Vec2(200, 100));
    std::vector<std::string> log;
    // The id is what allows this one listener to be taken out later without touching the other.
    ListenerId first = button->onClick.AddListener([&] { log.push_back("first"); });
    button->onClick.AddListener([&] { log.push_back("second"); });
    Tap({960, 540});
    // Listeners run in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

    log.clear();
    button->onClick.RemoveListener(first);
    Tap({960, 540});
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));

    // Replacing: what a lock button does when it is offered for another item.
    log.clear();
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { log.push_back("offer 2"); });
    Tap({960, 540});
    EXPECT_EQ(log, (std::vector<std::string>{"offer 2"}));

    // A listener that rewires the button while it runs takes effect at the next tap.
    log.clear();
    button->onClick.RemoveAllListeners();
    // The event must keep the running listener alive, because the lambda still uses its captures
    // after removing itself. If the new listener already ran in the same tap, the log would read
    // once, after, after.
    button->onClick.AddListener([&] {
        log.push_back("once");
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([&] { log.push_back("after"); });
    });
    Tap({960, 540});
    Tap({960, 540});
    EXPECT_EQ(log, (std::vector<std::string>{"once", "after"}));
}

TEST_F(UiFixture, UiButtonIgnoresTapsWhenNotInteractableOrHidden) {
    GameObject* canvas = MakeCanvas();
    Button* button = MakeButton("Play", canvas, Vec2(0), Vec2(200, 100));
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Three ways to block the button are tried one at a time, and each is undone before the next,
    // so every refusal has a single cause. The last tap shows that the button works again once all
    // are lifted.
    button->interactable = false;
    Tap({960, 540});
    EXPECT_EQ(clicks, 0);
    button->interactable = true;
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({960, 540});
    EXPECT_EQ(clicks, 0) << "a group above forbids interaction";
    group->interactable = true;
    // A hidden button must not be hit at all, while the two cases above leave it visible and
    // merely refuse the click.
    button->gameObject()->SetActive(false);
    Tap({960, 540});
    EXPECT_EQ(clicks, 0);
    button->gameObject()->SetActive(true);
    Tap({960, 540});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, UiButtonColourFollowsPointerStates) {
    GameObject* canvas = MakeCanvas();
    Button* button = MakeButton("Play", canvas, Vec2(0), Vec2(200, 100));
    // Without a fade the tint reaches its target within one step. Otherwise the comparisons could
    // meet a colour halfway between two states.
    button->colors.fadeDuration = 0;
    auto* image = button->GetComponent<Image>();
    Step();
    EXPECT_EQ(image->tint(), button->colors.normalColor);
    ui->Pointer(0, {960, 540}, false);  // the mouse hovering
    Step();
    EXPECT_EQ(image->tint(), button->colors.highlightedColor);
    ui->Pointer(0, {960, 540}, true);
    Step();
    EXPECT_EQ(image->tint(), button->colors.pressedColor);
    // Lifts and leaves in the same step. At x 1500 the pointer is far right of the edge at 1060,
    // so the button returns to normal and not to highlighted.
    ui->Pointer(0, {1500, 540}, false);
    Step();
    EXPECT_EQ(image->tint(), button->colors.normalColor);
    // No pointer report accompanies this change: the step alone has to pick up the new state.
    button->interactable = false;
    Step();
    EXPECT_EQ(image->tint(), button->colors.disabledColor);
}

TEST_F(UiFixture, UiEventsTopmostGraphicTakesTheClick) {
    // Later siblings draw over earlier ones; a higher sorting order draws over a whole canvas.
    GameObject* low = MakeCanvas("Low", 0);
    GameObject* high = MakeCanvas("High", 5);
    // Under spans x 810..1110 and Over, shifted by 50, spans 860..1160. They overlap at 960, while
    // 830 lies on Under alone.
    Button* under = MakeButton("Under", low, Vec2(0), Vec2(300, 300));
    Button* over = MakeButton("Over", low, Vec2(50, 0), Vec2(300, 300));
    Button* popup = MakeButton("Popup", high, Vec2(-400, 0), Vec2(300, 300));
    // Shares its rectangle, x 410..710, with Popup and is the last child of Low. Only the higher
    // sorting order of the other canvas can put Popup in front at 560.
    Button* hiddenBehindPopup = MakeButton("Behind", low, Vec2(-400, 0), Vec2(300, 300));
    std::vector<std::string> log;
    for (Button* b : {under, over, popup, hiddenBehindPopup})
        b->onClick.AddListener([&log, b] { log.push_back(b->gameObject()->name()); });
    Tap({960, 540});  // both low buttons: the later sibling
    Tap({830, 540});  // only Under reaches here
    Tap({560, 540});  // Popup's canvas sorts above
    EXPECT_EQ(log, (std::vector<std::string>{"Over", "Under", "Popup"}));

    // A group that lets rays through exposes what lies below; a text child does not swallow taps.
    log.clear();
    // The group sits on Over itself, so the ray at 960 passes it and goes on to Under, whose label
    // now lies at that point.
    auto* group = over->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    GameObject* label = MakeRect("Label", under->gameObject(), Vec2(0), Vec2(200, 50));
    label->AddComponent<Text>()->text = "Under";
    Tap({960, 540});
    EXPECT_EQ(log, (std::vector<std::string>{"Under"}));
    EXPECT_EQ(ui->Raycast({960, 540}), label) << "the label is hit, its button takes the event";
}

TEST_F(UiFixture, UiEventsDragAndReleaseReachThePressedObjectOffIt) {
    GameObject* canvas = MakeCanvas();
    GameObject* stick =
        MakeRect("Stick", canvas, Vec2(-660, -240), Vec2(200, 200));  // x 200..400, y 200..400
    stick->AddComponent<Image>();
    auto* probe = stick->AddComponent<UiProbe>();
    // The first move, 5 across and 2 up, starts no drag; the second, 30 and 10 from the press,
    // does. At (700, 700) the pointer is off the stick, hence the exit, yet the drags, the release
    // and the end still go to the pressed object.
    Drag({300, 300}, {{305, 302}, {330, 310}, {700, 700}, {900, 100}});
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter", "down", "begin", "drag", "exit", "drag",
                                                       "drag", "up", "end"}))
        << "the 5-pixel move stays under the drag threshold; no click off the stick";
    // Drag data: deltas, the press position, and no event camera for an overlay canvas.
    auto at = [&](const char* what, int nth) {
        // Finds the nth event of that name, counting from 0, and returns the data at the same
        // index, so the probe's two lists must stay in step. The counter moves only on a matching
        // name.
        int seen = 0;
        for (size_t i = 0; i < probe->events.size(); ++i)
            if (probe->events[i] == what && seen++ == nth) return probe->data[i];
        ADD_FAILURE() << "no " << what;
        return PointerEventData{};
    };
    EXPECT_EQ(at("drag", 0).position, Vec2(330, 310));
    // Measured from the previous report, not from the press: 330 - 305 = 25 and 310 - 302 = 8.
    EXPECT_EQ(at("drag", 0).delta, Vec2(25, 8));
    EXPECT_EQ(at("drag", 2).position, Vec2(900, 100));
    EXPECT_EQ(at("drag", 2).pressPosition, Vec2(300, 300));
    // Nothing lies under (900, 100), so the current hit is empty although the stick still receives
    // the drag.
    EXPECT_EQ(at("drag", 2).pointerCurrentRaycast, nullptr);
    EXPECT_EQ(at("drag", 2).pressEventCamera, nullptr);
    EXPECT_EQ(at("up", 0).pointerPress, stick);

    // A handler without the threshold drags from the first movement; a tap without moving clicks.
    probe->events.clear();
    probe->thresholdFree = true;
    // Two pixels are now enough to begin a drag. The release is still on the stick, so a click
    // follows the up as well, before the drag ends.
    Drag({300, 300}, {{302, 300}});
    EXPECT_EQ(probe->events,
              (std::vector<std::string>{"enter", "down", "begin", "drag", "up", "click", "end", "exit"}));
}

TEST_F(UiFixture, UiEventsTrackSeveralPointersById) {
    GameObject* canvas = MakeCanvas();
    GameObject* left = MakeRect("Left", canvas, Vec2(-500, 0), Vec2(200, 200));
    GameObject* right = MakeRect("Right", canvas, Vec2(500, 0), Vec2(200, 200));
    left->AddComponent<Image>();
    right->AddComponent<Image>();
    auto* l = left->AddComponent<UiProbe>();
    auto* r = right->AddComponent<UiProbe>();
    // Makes the first small move of finger 3 start a drag, so its events do not depend on the
    // threshold.
    l->thresholdFree = true;
    // Finger 3 holds the left pad and moves; finger 7 taps the right one meanwhile.
    ui->Pointer(3, {460, 540}, true);
    Step();
    // Both fingers are reported before a single step, which must keep their presses, positions and
    // drags apart.
    ui->Pointer(3, {470, 545}, true);
    ui->Pointer(7, {1460, 540}, true);
    Step();
    ui->Pointer(3, {480, 550}, true);
    ui->Pointer(7, {1460, 540}, false);
    Step();
    // The position is unchanged, so this report adds no third drag to the list expected below.
    ui->Pointer(3, {480, 550}, true);
    Step();
    EXPECT_EQ(r->events, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
    EXPECT_EQ(l->events, (std::vector<std::string>{"enter", "down", "begin", "drag", "drag"}));
    // The order of events alone would not show a mix-up of fingers; the id in each record does.
    for (const auto& d : r->data)
        EXPECT_EQ(d.pointerId, 7);
    for (const auto& d : l->data)
        EXPECT_EQ(d.pointerId, 3);
    // Finger 3 vanishes without a lift report: it is released where it was.
    Step();
    // Its last position (480, 550) is inside the left pad, x 360..560, so the implied release also
    // counts as a click, and the exit comes last.
    EXPECT_EQ(l->events.back(), "exit");
    EXPECT_NE(std::find(l->events.begin(), l->events.end(), "up"), l->events.end());
    EXPECT_NE(std::find(l->events.begin(), l->events.end(), "click"), l->events.end());
}

TEST_F(UiFixture, UiEventsCancelledPointerReleasesWithoutClick) {
    GameObject* canvas = MakeCanvas();
    Button* button = MakeButton("Play", canvas, Vec2(0), Vec2(200, 100));
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    ui->Pointer(1, {960, 540}, true);
    Step();
    // Unlike a pointer that just stops being reported, a cancelled one must not click, even though
    // it was still over the button. The pressed state has to be cleared all the same.
    ui->CancelPointer(1);
    Step();
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isPointerDown());
}

TEST_F(UiFixture, UiEventsHoverEntersAndExitsParentsAndChildren) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect("Panel", canvas, Vec2(0), Vec2(600, 400));
    panel->AddComponent<Image>();
    auto* panelProbe = panel->AddComponent<UiProbe>();
    GameObject* item = MakeRect("Item", panel, Vec2(0), Vec2(100, 100));
    item->AddComponent<Image>();
    auto* itemProbe = item->AddComponent<UiProbe>();
    // Panel only, item, panel only, then off both. The panel spans x 660..1260 and the item
    // 910..1010, so the topmost object changes at each step while the pointer stays within the
    // panel for the first three.
    for (Vec2 p : {Vec2(700, 540), Vec2(960, 540), Vec2(700, 540), Vec2(100, 100)}) {
        ui->Pointer(0, p, false);
        Step();
    }
    EXPECT_EQ(panelProbe->events, (std::vector<std::string>{"enter", "exit"}))
        << "moving onto a child stays inside";
    EXPECT_EQ(itemProbe->events, (std::vector<std::string>{"enter", "exit"}));
    // The last point hits neither rectangle, so the pointer counts as off the interface.
    EXPECT_FALSE(ui->IsPointerOverUI(0));
}

}  // namespace
}  // namespace kezo::testing

namespace kezo::testing {
namespace {

TEST(UiInput, UiInputTouchesAndMouseReachButtonsThroughThePlatformInput) {
    // Switched back on at the end of the test. An early return in between would leave it off for
    // the tests that follow.
    Log::SetEcho(false);
    TestEngine engine("", false);
    InputSystem* input = InputSystem::Install(*engine.engine);
    UISystem* ui = engine->AddSystem(std::make_unique<UISystem>(nullptr));
    ui->SetScreenSize(Vec2(1280, 720));  // Input's screen without a device is 1280 x 720 too
    GameObject* canvas = UiFixture::MakeCanvas();
    // The size is given in canvas units. On this screen they shrink by 1280 / 1920 = 2/3, so 300 x
    // 150 becomes 200 x 100 pixels around the centre (640, 360).
    Button* button = UiFixture::MakeButton("Play", canvas, Vec2(0), Vec2(300, 150));  // 540..740, 310..410 px
    button->colors.fadeDuration = 0;
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // One call is one frame: the events are queued in the given order and a single engine step
    // consumes them. An empty list is a frame without new input.
    auto frame = [&](std::vector<InputEvent> events) {
        for (const InputEvent& e : events)
            input->Queue(e);
        engine->Step();
    };
    frame({});
    EXPECT_FALSE(ui->IsPointerOverUI(0)) << "a mouse that never moved does not hover at the origin";

    frame({InputEvent::Touch(0, 2, {600, 350}, TouchPhase::Began)});
    // The finger moves a little but stays on the button, so lifting it there still makes the first
    // click.
    frame({InputEvent::Touch(0, 2, {610, 355}, TouchPhase::Moved)});
    frame({InputEvent::Touch(0, 2, {610, 355}, TouchPhase::Ended)});
    frame({});
    EXPECT_EQ(clicks, 1);
    frame({InputEvent::Touch(0, 4, {600, 350}, TouchPhase::Began)});
    frame({InputEvent::Touch(0, 4, {600, 350}, TouchPhase::Canceled)});
    frame({});
    EXPECT_EQ(clicks, 1) << "a cancelled touch does not click";

    // From here the mouse is used, and it differs from a finger in that it can rest on the button
    // without being pressed.
    frame({InputEvent::MouseMove(0, {650, 380})});
    EXPECT_EQ(button->currentState(), SelectionState::Highlighted) << "the idle mouse hovers";
    frame({InputEvent::MouseButton(0, {650, 380}, 0, true)});
    EXPECT_EQ(button->currentState(), SelectionState::Pressed);
    frame({InputEvent::MouseButton(0, {650, 380}, 0, false)});
    // A frame without input lets the release settle. The mouse has not moved, so the button goes
    // back to highlighted and not to normal.
    frame({});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->currentState(), SelectionState::Highlighted) << "still over it after the click";
    Log::SetEcho(true);
}

}  // namespace
}  // namespace kezo::testing
