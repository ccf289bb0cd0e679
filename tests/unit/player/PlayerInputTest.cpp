// The input hub and the touch controls: the phone-like start and the desktop setting, keyboard
// and joypad polling in the hub's order, the touch panel, the on-screen stick and buttons.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "player/InputManager.h"
#include "player/UIButton.h"
#include "player/UIJoystick.h"
#include "ui/UIManager.h"

namespace kezo::player_test {
namespace {

namespace kp = kezo::platform;
using KEZO::INPUTACTION;
using KEZO::InputManager;

// Everything the hub raises while it lives.
struct Heard {
    std::vector<kp::Vec2> dirs;
    std::vector<INPUTACTION> actions;
    Heard() {
        // The listener is stored under this object's address and writes into its vectors, so a
        // Heard must stay where it was built and not be copied.
        InputManager::onInputEvent.Add(this, [this](kp::Vec2 d) { dirs.push_back(d); });
        InputManager::onCombatInputEvent.Add(this, [this](INPUTACTION a) { actions.push_back(a); });
    }
    ~Heard() {
        // The events are static and outlive the test's engine; a listener left behind would be
        // called after its vectors are gone.
        InputManager::onInputEvent.Remove(this);
        InputManager::onCombatInputEvent.Remove(this);
    }
    // Forgets what was heard but goes on listening.
    void Clear() {
        dirs.clear();
        actions.clear();
    }
};

struct PlayerInputHub : ::testing::Test {
    std::unique_ptr<kezo::testing::TestEngine> engine;
    kp::InputSystem* input = nullptr;
    InputManager* hub = nullptr;

    void SetUp() override {
        kp::Log::SetEcho(false);
        // These flags are static, so a value left by an earlier test would carry over into this
        // one.
        InputManager::defendKeyDown = false;
        InputManager::desktopKeyboardAndJoypad = false;
        engine = std::make_unique<kezo::testing::TestEngine>("", false);
        input = kp::InputSystem::Install(*engine->engine);
    }
    void TearDown() override {
        // The engine goes first, so the hub is no longer running when the flags are put back.
        engine.reset();
        InputManager::desktopKeyboardAndJoypad = false;
        InputManager::defendKeyDown = false;
        kp::Log::SetEcho(true);
    }
    void Start(bool desktop) {
        // The flag has to be set before the hub is created, because the hub takes it up as it
        // starts; the step afterwards lets it do so.
        InputManager::desktopKeyboardAndJoypad = desktop;
        hub = kp::GameObject::Create("InputManager")->AddComponent<InputManager>();
        Step();
    }
    void Step() { engine->engine->Step(); }
    // Only queues the event. It takes effect in the next Step, so several keys can go down in the
    // same frame.
    void Key(kp::KeyCode key, bool down) { input->Queue(kp::InputEvent::Key(0, key, down)); }
};

TEST_F(PlayerInputHub, StartsLikeAPhoneAndADesktopTurnsTheKeyboardBackOn) {
    struct Case {
        bool desktop;
        bool keyboard;
        int punches;
    } cases[] = {{false, false, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so the first case throws that engine away and
        // every case begins with its own hub.
        TearDown();
        SetUp();
        Start(c.desktop);
        EXPECT_EQ(hub->UseKeyboardInput, c.keyboard);
        EXPECT_FALSE(hub->UseJoypadInput) << "no game controller is connected";
        EXPECT_TRUE(hub->UseTouchScreenInput);
        // Built after Start, so the hub's first frame is not heard.
        Heard heard;
        Key(kp::KeyCode::C, true);
        Key(kp::KeyCode::LeftArrow, true);
        Step();
        EXPECT_EQ(std::count(heard.actions.begin(), heard.actions.end(), INPUTACTION::PUNCH), c.punches);
        ASSERT_FALSE(heard.dirs.empty());
        // Without the keyboard a direction still goes out, but it is zero: the arrow key is
        // ignored while the movement event is not.
        EXPECT_EQ(heard.dirs.back(), c.keyboard ? kp::Vec2(-1, 0) : kp::Vec2(0, 0));
    }
}

TEST_F(PlayerInputHub, KeysGiveARawDirectionAndTheTouchStepTheSameNormalised) {
    struct Case {
        std::vector<kp::KeyCode> held;
        // Opposite keys do not cancel out: right wins over left and down wins over up.
        kp::Vec2 raw;
    } cases[] = {
        {{kp::KeyCode::LeftArrow, kp::KeyCode::RightArrow}, {1, 0}},
        {{kp::KeyCode::UpArrow, kp::KeyCode::DownArrow}, {0, -1}},
        {{kp::KeyCode::RightArrow, kp::KeyCode::UpArrow}, {1, 1}},
        {{}, {0, 0}},
    };
    Start(true);
    Heard heard;
    for (const Case& c : cases) {
        for (kp::KeyCode k : c.held)
            Key(k, true);
        // The first step takes the new keys in; what it raised is dropped, so the list below holds
        // exactly one frame with the keys held.
        Step();
        heard.Clear();
        Step();
        // With the keyboard on, a frame raises two movement events, first the raw direction from
        // the keys, then the normalised one from the touch step.
        ASSERT_EQ(heard.dirs.size(), 2u);
        EXPECT_EQ(heard.dirs[0], c.raw);
        // The diagonal (1, 1) becomes about (0.707, 0.707), and no keys at all must stay (0, 0)
        // rather than divide by a zero length.
        EXPECT_EQ(heard.dirs[1], kp::NormalizedOrZero(c.raw));
        // The cases share one hub, so the keys are let go and a frame is run before the next case
        // adds its own.
        for (kp::KeyCode k : c.held)
            Key(k, false);
        Step();
    }
}

TEST_F(PlayerInputHub, OnePressOfTheSharedPickUpKeySendsPickUpThenThrow) {
    Start(true);
    Heard heard;
    Key(kp::KeyCode::D, true);
    Step();
    // Both actions come from a single key press within one frame, and the order matters: pick-up
    // is sent before throw.
    EXPECT_EQ(heard.actions, (std::vector<INPUTACTION>{INPUTACTION::PK_PICKUP, INPUTACTION::PK_THROW}));
    heard.Clear();
    Step();
    EXPECT_TRUE(heard.actions.empty()) << "held, the key sends nothing more";
}

TEST_F(PlayerInputHub, TheJoypadJumpRepeatsWhileHeldAndTheStickIsNormalised) {
    Start(false);
    // Switched on by hand, since the hub leaves it off at the start when no controller is
    // connected.
    hub->UseJoypadInput = true;
    Heard heard;
    input->Queue(kp::InputEvent::Button(0, 0, true));
    input->Queue(kp::InputEvent::Button(0, 2, true));
    // Button 1 is the defend button: its release further down clears the flag.
    input->Queue(kp::InputEvent::Button(0, 1, true));
    input->Queue(kp::InputEvent::Axis(0, kp::JoypadAxis::LeftRight, 0.6f));
    input->Queue(kp::InputEvent::Axis(0, kp::JoypadAxis::UpDown, 0.6f));
    // Nothing more is queued during these three frames. A held jump is sent in each of them, a
    // held punch only in the first.
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(std::count(heard.actions.begin(), heard.actions.end(), INPUTACTION::JUMP), 3);
    EXPECT_EQ(std::count(heard.actions.begin(), heard.actions.end(), INPUTACTION::PUNCH), 1);
    EXPECT_TRUE(InputManager::isDefendKeyDown());
    ASSERT_FALSE(heard.dirs.empty());
    // The axes give (0.6, 0.6), which has length 0.849; divided by it each part is 0.7071.
    EXPECT_NEAR(heard.dirs.back().x, 0.7071f, 1e-3f);
    EXPECT_NEAR(heard.dirs.back().y, 0.7071f, 1e-3f);
    input->Queue(kp::InputEvent::Button(0, 1, false));
    Step();
    EXPECT_FALSE(InputManager::isDefendKeyDown());
}

TEST_F(PlayerInputHub, SwitchingTouchOffClosesThePanelOnceAndTheDirectionStillGoesOut) {
    kp::GameObject* canvas = kp::GameObject::Create("UI");
    kp::GameObject* panel = kp::GameObject::Create("TouchScreenControls");
    panel->transform()->SetParent(canvas->transform());
    // Switched off while the menu list is filled in, so that the UI manager has the panel in its
    // list when it comes alive.
    canvas->SetActive(false);
    auto* ui = canvas->AddComponent<KEZO::UIManager>();
    ui->UIMenus = {{"TouchScreenControls", panel}};
    canvas->SetActive(true);
    Start(false);
    Step();
    // Touch input is on from the start, and the hub itself has opened the panel by now.
    EXPECT_TRUE(hub->TouchScreenActive);
    EXPECT_TRUE(panel->activeSelf());

    Heard heard;
    // Length 5, so the normalised direction checked below is (0.6, 0.8).
    hub->dir = {3, 4};
    hub->UseTouchScreenInput = false;
    Step();
    EXPECT_FALSE(hub->TouchScreenActive);
    EXPECT_FALSE(panel->activeSelf());
    panel->SetActive(true);  // shown by something else: the hub does not close it again
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(panel->activeSelf());
    // One step before the panel is shown again and three after it. The keyboard is off here, so
    // each frame raises a single event, unlike the pairs seen with the keyboard on.
    ASSERT_EQ(heard.dirs.size(), 4u) << "one movement event a frame";
    for (const kp::Vec2& d : heard.dirs)
        EXPECT_EQ(d, kp::Vec2(0.6f, 0.8f));
}

// The on-screen controls on a 1920 x 1080 overlay canvas (canvas units are pixels).
struct PlayerInputTouch : PlayerInputHub {
    kp::UISystem* uiSystem = nullptr;
    kp::GameObject* canvas = nullptr;

    void SetUp() override {
        // The base goes first: it creates the engine that the UI system is added to.
        PlayerInputHub::SetUp();
        uiSystem = engine->engine->AddSystem(std::make_unique<kp::UISystem>(nullptr));
        uiSystem->SetScreenSize({1920, 1080});
        // The UI takes its pointer from the calls to Pointer below, not from the input system.
        uiSystem->SetPollInput(false);
        canvas = kp::GameObject::Create("Canvas");
        canvas->AddComponent<kp::RectTransform>();
        canvas->AddComponent<kp::Canvas>();
    }
    // Positions count from the middle of the canvas, at (960, 540) on the screen. A rect at (-300,
    // 0) is therefore pressed at (660, 540), and one at (0, 300) at (960, 840).
    kp::GameObject* Rect(const std::string& name, kp::GameObject* parent, kp::Vec2 pos, kp::Vec2 size) {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->transform()->SetParent(parent->transform(), false);
        auto* rt = g->AddComponent<kp::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        g->AddComponent<kp::Image>();
        return g;
    }
    // One frame with the pointer at a screen position, pressed or not.
    void Pointer(kp::Vec2 at, bool down) {
        // The pointer is handed over before the step, so the hub sees its effect in that same
        // frame.
        uiSystem->Pointer(0, at, down);
        Step();
    }
};

TEST_F(PlayerInputTouch, TheStickGivesAUnitDirectionAndGlidesBackOnRelease) {
    Start(false);
    kp::GameObject* stickObject = Rect("Stick", canvas, {0, 0}, {200, 200});
    kp::GameObject* knob = Rect("Knob", canvas, {0, 0}, {60, 60});
    auto* stick = stickObject->AddComponent<KEZO::UIJoystick>();
    stick->handle = knob->GetComponent<kp::RectTransform>();
    // The stick was enabled by AddComponent, before it had a handle. Switching it off and on
    // enables it again with the handle in place.
    stickObject->SetActive(false);
    stickObject->SetActive(true);  // takes the knob in as it is enabled
    EXPECT_EQ(knob->transform()->parent(), stickObject->transform());
    Step();

    const kp::Vec2 centre(960, 540);
    Pointer(centre + kp::Vec2(90, 0), true);  // beyond the 40-unit radius
    // The pull of 90 units is cut to the 40-unit radius for the knob, while the direction is a
    // unit vector.
    EXPECT_EQ(hub->dir, kp::Vec2(1, 0));
    EXPECT_NEAR(glm::length(stick->handle->anchoredPosition()), 40.0f, 1e-3f) << "kept on the circle";
    // At 12 units the knob follows the pointer exactly, but the direction still has full length:
    // distance from the centre does not change the speed asked for.
    Pointer(centre + kp::Vec2(0, 12), true);  // a drag inside the radius
    EXPECT_NEAR(hub->dir.x, 0, 1e-4f);
    EXPECT_NEAR(hub->dir.y, 1, 1e-4f);
    EXPECT_NEAR(stick->handle->anchoredPosition().y, 12.0f, 1e-3f);

    Heard heard;
    Pointer(centre + kp::Vec2(0, 12), false);
    Step();
    EXPECT_EQ(heard.dirs.back(), kp::Vec2(0, 0)) << "zero in the frame after the release";
    // Somewhere between the 12 units it was let go at and the centre: the knob is on its way back
    // and has not jumped there.
    const float gliding = glm::length(stick->handle->anchoredPosition());
    EXPECT_GT(gliding, 0.0f);
    EXPECT_LT(gliding, 12.0f);
}

// On a desktop the hub polls the keyboard every frame too: a stick held still keeps steering, a
// key steers over it while held, and letting the key go stops the fighter.
TEST_F(PlayerInputTouch, ADesktopKeyboardLeavesAStickHeldStillAlone) {
    Start(true);
    kp::GameObject* stickObject = Rect("Stick", canvas, {0, 0}, {200, 200});
    kp::GameObject* knob = Rect("Knob", canvas, {0, 0}, {60, 60});
    stickObject->AddComponent<KEZO::UIJoystick>()->handle = knob->GetComponent<kp::RectTransform>();
    Step();

    Heard heard;
    const kp::Vec2 held = kp::Vec2(960, 540) + kp::Vec2(90, 0);
    // Only the first of these frames brings a new press. The later ones show that a keyboard with
    // no key down does not overwrite the stick's direction with zero.
    for (int i = 0; i < 5; ++i)
        Pointer(held, true);  // pressed once, then held without moving
    ASSERT_FALSE(heard.dirs.empty());
    EXPECT_EQ(heard.dirs.back(), kp::Vec2(1, 0)) << "the stick held still still steers";

    Key(kp::KeyCode::LeftArrow, true);
    Pointer(held, true);
    // The last event of a frame comes from the touch step, so this shows that the key changed the
    // direction the hub holds and not just its own raw event.
    EXPECT_EQ(heard.dirs.back(), kp::Vec2(-1, 0)) << "a held key steers over the stick";
    Key(kp::KeyCode::LeftArrow, false);
    Pointer(held, true);
    // Zero even though the pointer is still down on the stick: the release of the key clears the
    // direction, and a stick held still does not put it back.
    EXPECT_EQ(heard.dirs.back(), kp::Vec2(0, 0)) << "letting the key go stops";
}

TEST_F(PlayerInputTouch, ButtonsRaiseTheirActionsAndTheDefendButtonHoldsTheFlag) {
    Start(false);
    kp::GameObject* punch = Rect("Punch", canvas, {-300, 0}, {100, 100});
    auto* punchButton = punch->AddComponent<KEZO::UIButton>();
    punchButton->actionDown = INPUTACTION::PUNCH;
    kp::GameObject* defend = Rect("Defend", canvas, {300, 0}, {100, 100});
    auto* defendButton = defend->AddComponent<KEZO::UIButton>();
    defendButton->actionDown = INPUTACTION::DEFEND;
    defendButton->actionUp = INPUTACTION::NONE;
    // The button goes on reporting while it is held, which keeps the defend flag up from frame to
    // frame.
    defendButton->updateEveryFrame = true;
    Step();

    Heard heard;
    Pointer({660, 540}, true);
    Pointer({660, 540}, false);
    // The release raises an event as well, NONE by default, so one tap gives two entries.
    EXPECT_EQ(heard.actions, (std::vector<INPUTACTION>{INPUTACTION::PUNCH, INPUTACTION::NONE}));
    EXPECT_FALSE(InputManager::isDefendKeyDown());

    // Drops the punch events, so that the list at the end shows the defend button's own.
    heard.Clear();
    Pointer({1260, 540}, true);
    Pointer({1260, 540}, true);  // still held a frame later
    EXPECT_TRUE(defendButton->pressed);
    EXPECT_TRUE(InputManager::isDefendKeyDown());
    Pointer({1260, 540}, false);
    Step();
    EXPECT_FALSE(InputManager::isDefendKeyDown());
    // DEFEND appears once although the button was held for two frames; the repeat holds the flag
    // without raising the action again.
    EXPECT_EQ(heard.actions, (std::vector<INPUTACTION>{INPUTACTION::DEFEND, INPUTACTION::NONE}));
}

TEST_F(PlayerInputTouch, ControlsShowThroughAndAHeldOneStandsOut) {
    Start(false);
    kp::GameObject* punch = Rect("Punch", canvas, {-300, 0}, {100, 100});
    auto* button = punch->AddComponent<KEZO::UIButton>();
    button->actionDown = INPUTACTION::PUNCH;
    button->idleOpacity = 0.4f;
    button->pressedOpacity = 0.9f;
    button->pressedScale = 0.9f;
    auto* image = punch->GetComponent<kp::Image>();
    // Authored fully opaque, so the 0.4 expected below can only come from the button's idle
    // opacity.
    image->color = {0.8f, 0.2f, 0.2f, 1};
    kp::GameObject* plain = Rect("Plain", canvas, {300, 0}, {100, 100});
    plain->AddComponent<KEZO::UIButton>();  // without a look of its own: left as authored
    plain->GetComponent<kp::Image>()->color.a = 0.7f;
    kp::GameObject* stickObject = Rect("Stick", canvas, {0, 300}, {200, 200});
    kp::GameObject* knob = Rect("Knob", canvas, {0, 300}, {60, 60});
    auto* stick = stickObject->AddComponent<KEZO::UIJoystick>();
    stick->handle = knob->GetComponent<kp::RectTransform>();
    stick->knobIdleOpacity = 0.5f;
    stick->knobHeldOpacity = 0.95f;
    stickObject->SetActive(false);
    stickObject->SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(image->color.a, 0.4f);
    EXPECT_FLOAT_EQ(image->color.r, 0.8f);  // the colour stays the authored one
    EXPECT_FLOAT_EQ(knob->GetComponent<kp::Image>()->color.a, 0.5f);

    Pointer({660, 540}, true);
    EXPECT_FLOAT_EQ(image->color.a, 0.9f);
    EXPECT_FLOAT_EQ(punch->transform()->localScale().x, 0.9f);
    // The new colour brings an alpha of 1 with it. The button has to apply its opacity again in
    // the next frame, or it would stand at full strength.
    image->color = {0.9f, 0.7f, 0.1f, 1};  // recoloured while held (the pick-up button's states)
    Pointer({660, 540}, true);
    EXPECT_FLOAT_EQ(image->color.a, 0.9f);
    Pointer({660, 540}, false);
    EXPECT_FLOAT_EQ(image->color.a, 0.4f);
    // Green is still 0.7, from the colour set during the hold: on release the button changes the
    // alpha only and does not bring back the colour it had when pressed.
    EXPECT_FLOAT_EQ(image->color.g, 0.7f);
    EXPECT_FLOAT_EQ(punch->transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(plain->GetComponent<kp::Image>()->color.a, 0.7f);
    EXPECT_FLOAT_EQ(plain->transform()->localScale().x, 1.0f);

    // The stick's centre, 300 units above the middle of the canvas. Only the press matters here:
    // the knob's opacity goes to its held value and back on release.
    Pointer({960, 840}, true);
    EXPECT_FLOAT_EQ(knob->GetComponent<kp::Image>()->color.a, 0.95f);
    Pointer({960, 840}, false);
    EXPECT_FLOAT_EQ(knob->GetComponent<kp::Image>()->color.a, 0.5f);
}

}  // namespace
}  // namespace kezo::player_test
