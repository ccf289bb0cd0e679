// The input system in the frame loop: scripts apply at their frames, recordings replay the same
// input frame for frame, keyboard and joypad can be turned off, and SDL's devices (keys, mouse,
// touch, a hot-plugged virtual game controller, quit) arrive as the same events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace kezo::platform {
namespace {

using kezo::testing::TempDir;
using kezo::testing::TestEngine;

// Everything the facade reports in one frame, as text, so frames can be compared whole.
std::string Snapshot() {
    std::ostringstream s;
    s << "frame " << Time::frameCount() << " keys";
    // Starts at 1, leaving out the key code with value 0.
    for (int k = 1; k < kKeyCodeCount; ++k) {
        auto key = static_cast<KeyCode>(k);
        // Idle keys are left out. The others add their name and three digits for held, went down
        // and went up, so a key pressed in this frame ends in 110.
        if (Input::GetKey(key) || Input::GetKeyDown(key) || Input::GetKeyUp(key))
            s << ' ' << KeyName(key) << Input::GetKey(key) << Input::GetKeyDown(key) << Input::GetKeyUp(key);
    }
    s << " axes " << Input::GetAxis(JoypadAxis::LeftRight) << ',' << Input::GetAxis(JoypadAxis::UpDown)
      << " buttons";
    // Buttons are written even when idle, three digits each in the same order as for keys, so a
    // button's place in the text tells which one it is.
    for (int b = 0; b < kJoypadButtonCount; ++b)
        s << Input::GetJoypadButton(b) << Input::GetJoypadButtonDown(b) << Input::GetJoypadButtonUp(b);
    s << " mouse " << Input::mousePosition().x << ',' << Input::mousePosition().y;
    for (int b = 0; b < kMouseButtonCount; ++b)
        s << Input::GetMouseButton(b) << Input::GetMouseButtonDown(b) << Input::GetMouseButtonUp(b);
    s << " touches";
    // Touches are written in list order, so a replay that lists the same fingers in another order
    // also counts as different.
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        s << ' ' << t.fingerId << '@' << t.position.x << ',' << t.position.y << ':'
          << TouchPhaseName(t.phase);
    }
    s << " text[" << Input::inputString() << "]";
    return s.str();
}

TEST(InputSystem, ScriptedKeyPressIsSeenGoingDownInExactlyOneFrame) {
    TestEngine e;
    TempDir dir;
    std::string path = dir.Write("press.jsonl",
                                 "{\"frame\": 3, \"key\": \"c\", \"down\": true}\n"
                                 "{\"frame\": 6, \"key\": \"c\", \"down\": false}\n");
    // Installed before the first step, so the frames named in the script line up with the steps
    // counted below.
    auto* input = InputSystem::Install(*e.engine);
    std::string error;
    ASSERT_TRUE(input->LoadScript(path, &error)) << error;
    // One character is added to each string per frame, so a failure shows the whole course of the
    // key.
    std::string downs, held, ups;
    for (int i = 0; i < 8; ++i) {
        e->Step();
        downs += Input::GetKeyDown(KeyCode::C) ? '1' : '0';
        held += Input::GetKey(KeyCode::C) ? '1' : '0';
        ups += Input::GetKeyUp(KeyCode::C) ? '1' : '0';
    }
    // The first character is frame 1. The press at frame 3 sets the third place, the key is held
    // through frames 3 to 5, and the release at frame 6 sets the sixth place of the last string.
    EXPECT_EQ(downs, "00100000");
    EXPECT_EQ(held, "00111000");
    EXPECT_EQ(ups, "00000100");
    // The last event was due at frame 6 and eight frames have run, so nothing is left to apply.
    EXPECT_TRUE(input->scriptFinished());
}

TEST(InputSystem, FacadeReadsIdleWithoutASystem) {
    TestEngine e;
    e->Step();
    // No InputSystem was installed on this engine, so the static calls must give idle answers by
    // themselves.
    EXPECT_FALSE(Input::GetKey(KeyCode::C));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetAxis("Joypad Left-Right"), 0);
    LogCapture log;
    // An index out of range returns an idle touch and logs a message, so callers still get a
    // usable value.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(log.Count("Input.GetTouch: index 0 is out of range (0 touches this frame)"), 1);
}

TEST(InputSystem, AxesByNameAndUnknownAxisReportedOnce) {
    TestEngine e;
    auto* input = InputSystem::Install(*e.engine);
    // Takes the events straight from memory, with no file involved.
    input->SetScript(
        {InputEvent::Axis(1, JoypadAxis::LeftRight, -1), InputEvent::Axis(1, JoypadAxis::UpDown, 0.5f)});
    e->Step();
    EXPECT_EQ(Input::GetAxis("Joypad Left-Right"), -1);
    EXPECT_EQ(Input::GetAxis("Joypad Up-Down"), 0.5f);
    LogCapture log;
    EXPECT_EQ(Input::GetAxis("Horizontal-Test"), 0);
    EXPECT_EQ(Input::GetAxis("Horizontal-Test"), 0);
    // Two reads of the same unknown name give one message, so code that reads the axis every frame
    // does not flood the log.
    EXPECT_EQ(log.CountContaining("Input axis 'Horizontal-Test' is not set up"), 1);
}

TEST(InputSystem, RecordingReplaysTheSameInputFrameForFrame) {
    TempDir dir;
    const std::string recording = dir.path() / "rec.jsonl";
    std::vector<std::string> live, replayed;
    {
        // Lives only inside this block, so the recording run is over and its engine gone before
        // the replay starts with a fresh one.
        TestEngine e;
        auto* input = InputSystem::Install(*e.engine);
        std::string error;
        // Started before the first step, so that the recording misses no frame.
        ASSERT_TRUE(input->StartRecording(recording, &error)) << error;
        // Part scripted, part queued as a bot or device would: the recording holds both.
        input->SetScript({InputEvent::Key(2, KeyCode::LeftArrow, true),
                          InputEvent::Key(9, KeyCode::LeftArrow, false),
                          InputEvent::Touch(4, 0, {10, 20}, TouchPhase::Began),
                          InputEvent::Touch(5, 0, {30, 20}, TouchPhase::Moved),
                          InputEvent::Touch(7, 0, {30, 25}, TouchPhase::Ended)});
        for (int frame = 1; frame <= 12; ++frame) {
            if (frame == 3) {
                // Queued with frame 0 because the caller does not choose the frame: the event
                // belongs to the step that follows, here frame 3, and is recorded with that
                // number.
                input->Queue(InputEvent::Axis(0, JoypadAxis::UpDown, 0.75f));
                input->Queue(InputEvent::Button(0, 0, true));
            }
            if (frame == 5) input->Queue(InputEvent::Button(0, 0, false));
            if (frame == 6) {
                input->Queue(InputEvent::MouseButton(0, {640.5f, 360.25f}, 0, true));
                input->Queue(InputEvent::Text(0, "ok"));
            }
            if (frame == 8) input->Queue(InputEvent::MouseMove(0, {700, 100}));
            if (frame == 10) input->Queue(InputEvent::MouseButton(0, {700, 100}, 0, false));
            e->Step();
            // Taken after the step, when the frame's input has been applied; the replay takes its
            // snapshots at the same point.
            live.push_back(Snapshot());
        }
    }
    {
        TestEngine e;
        auto* input = InputSystem::Install(*e.engine);
        std::string error;
        // The recording is the only source of input in this run, so anything it left out shows up
        // as a difference below.
        ASSERT_TRUE(input->LoadScript(recording, &error)) << error;
        for (int frame = 1; frame <= 12; ++frame) {
            e->Step();
            replayed.push_back(Snapshot());
        }
    }
    // Compares all twelve frames whole, frame numbers included, so an event replayed one frame
    // early or late fails too.
    EXPECT_EQ(live, replayed);
    // The queued events were stamped with the frame that applied them.
    std::ifstream in(recording);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("{\"frame\":3,\"axis\":\"Joypad Up-Down\",\"value\":0.75}"), std::string::npos)
        << text;
    // Button 0 is not written out: a line with "down" but no "mouseButton" means the left button.
    EXPECT_NE(text.find("{\"frame\":6,\"mouse\":[640.5,360.25],\"down\":true}"), std::string::npos) << text;
}

TEST(InputSystem, RecordingToAnUnwritablePathIsReported) {
    TestEngine e;
    auto* input = InputSystem::Install(*e.engine);
    std::string error;
    EXPECT_FALSE(input->StartRecording("/nonexistent/kezo/rec.jsonl", &error));
    EXPECT_EQ(error, "/nonexistent/kezo/rec.jsonl: cannot be created for the input recording");
}

TEST(InputSystem, TouchOnlyIgnoresKeyboardAndJoypad) {
    TestEngine e;
    InputSystemDef def;
    // Turns off keys, joypad buttons and axes; the touch in the same script must still get
    // through.
    def.keyboardAndJoypad = false;
    auto* input = InputSystem::Install(*e.engine, def);
    input->SetScript({InputEvent::Key(1, KeyCode::C, true), InputEvent::Button(1, 1, true),
                      InputEvent::Axis(1, JoypadAxis::LeftRight, 1),
                      InputEvent::Touch(1, 0, {5, 5}, TouchPhase::Began)});
    // Set up before the step, since the message appears while the step applies the events.
    LogCapture log;
    e->Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::C));
    EXPECT_FALSE(Input::GetJoypadButton(1));
    EXPECT_EQ(Input::GetAxis(JoypadAxis::LeftRight), 0);
    EXPECT_EQ(Input::touchCount(), 1);
    // Three events are dropped, but the message comes only once.
    EXPECT_EQ(log.Count("Input: keyboard and joypad are off (touch only); their events are ignored"), 1);
    // Only the touch is left, so dropped events do not appear in the frame's event list either.
    EXPECT_EQ(input->frameEvents().size(), 1u);
}

// ---- SDL devices ---------------------------------------------------------------------------------

class InputSdlDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        InputSystemDef def;
        // Makes the system read SDL's events, which is what the tests push; the tests above run on
        // scripts and queued events alone.
        def.devices = true;
        // Given a fixed value because the controller test works out its expected axis value from
        // 0.2.
        def.deadZone = 0.2f;
        input = InputSystem::Install(*engine.engine, def);
        // SDL has one event queue for the whole process. Emptying it after the installation also
        // removes what that raised, so each test sees only the events it pushes itself.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // SDL_PushEvent returns 1 only when the event was queued; 0 means it was filtered out. The
    // event is copied into the queue, so tests may change theirs and push it again.
    void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }
    // Everything not set here is zero, so tests can count only on the key symbol and the repeat
    // flag.
    static SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.keysym.sym = sym;
        ev.key.repeat = repeat;
        return ev;
    }
    TestEngine engine;
    InputSystem* input = nullptr;
};

TEST_F(InputSdlDevices, KeysMouseFingersAndTextArrive) {
    Push(Key(SDL_KEYDOWN, SDLK_c));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "c");
    Push(text);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 20;  // window points from the top: 700 pixels from the bottom of the 720-high screen
    Push(motion);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    // SDL's finger ids can be any number, while the touch is expected to carry the small id 0.
    finger.tfinger.fingerId = 987654;
    // SDL gives finger positions as fractions of the window from the top left. On the 1280 by 720
    // screen, 0.5 becomes x = 640, and 0.25 from the top becomes y = 0.75 * 720 = 540 from the
    // bottom.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    engine->Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
    // The letter comes from the text event alone; if the key press added it as well, the string
    // would be "cc".
    EXPECT_EQ(Input::inputString(), "c");
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 700));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(640, 540));

    // Key repeat is no new press; Return repeats in the text only.
    Push(Key(SDL_KEYDOWN, SDLK_c, 1));
    Push(Key(SDL_KEYDOWN, SDLK_RETURN));
    Push(Key(SDL_KEYDOWN, SDLK_RETURN, 1));
    finger.type = SDL_FINGERUP;
    Push(finger);
    engine->Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::C));
    EXPECT_TRUE(Input::GetKey(KeyCode::C));
    // The first Return and its repeat each add a line end, while the repeated C adds nothing,
    // since no text event came with it.
    EXPECT_EQ(Input::inputString(), "\n\n");
    ASSERT_EQ(Input::touchCount(), 1);
    // The finger event still carries SDL's large id, so it must be matched to the touch that began
    // as 0.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    Push(Key(SDL_KEYUP, SDLK_c));
    engine->Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputSdlDevices, WindowFocusIsReportedAndQuitReachesTheEngine) {
    std::vector<bool> focus;
    // The handler runs during the step that reads the window event, and the list keeps the order
    // of the changes.
    input->focusChanged().Add(this, [&](bool focused) { focus.push_back(focused); });
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(window);
    engine->Step();
    window.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(window);
    engine->Step();
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    // Losing focus must not count as a request to quit.
    EXPECT_FALSE(engine->quitRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    engine->Step();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(InputSdlDevices, HotPluggedControllerGivesAxesWithDeadZoneAndButtons) {
    // The virtual device has 6 axes, 15 buttons and no hats; a negative result means that it could
    // not be attached.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    // Virtual joysticks are an optional part of SDL, so a build without them skips the test
    // instead of failing it.
    if (index < 0) GTEST_SKIP() << "no virtual joysticks in this SDL: " << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    // The system learns of the new device while it reads events, so a step is needed before it can
    // report a joypad.
    engine->Step();
    EXPECT_TRUE(input->joypadConnected());

    // Only sets the value on the virtual device; the input state follows at the next step.
    auto set = [&](int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(stick, axis, value); };
    set(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    set(SDL_CONTROLLER_AXIS_LEFTY, 0);
    engine->Step();
    // 3000 / 32767 is about 0.09, below the dead zone of 0.2, so the axis reads exactly 0.
    EXPECT_EQ(Input::GetAxis("Joypad Left-Right"), 0);

    set(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    set(SDL_CONTROLLER_AXIS_LEFTY, -16384);  // stick pushed up
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
    engine->Step();
    EXPECT_GT(Input::GetAxis("Joypad Left-Right"), 0.8f);
    // SDL counts stick up as negative, while this axis is positive upwards, so the sign has to be
    // turned round.
    EXPECT_GT(Input::GetAxis("Joypad Up-Down"), 0.2f);
    // SDL's X button is button 2 here, the same index that the checks below follow.
    EXPECT_TRUE(Input::GetJoypadButtonDown(2));

    set(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    set(SDL_CONTROLLER_AXIS_LEFTY, 0);
    engine->Step();
    // Half deflection gives (0.5 - 0.2) / 0.8 = 0.375: the range outside the dead zone is
    // stretched to 0 to 1, so values start from 0 at its edge instead of jumping to 0.2.
    EXPECT_NEAR(Input::GetAxis("Joypad Left-Right"), (0.5f - 0.2f) / 0.8f, 1e-3f);
    EXPECT_EQ(Input::GetAxis("Joypad Up-Down"), 0);
    EXPECT_FALSE(Input::GetJoypadButtonDown(2));
    EXPECT_TRUE(Input::GetJoypadButton(2));

    // The direction pad beats the stick.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    engine->Step();
    // The stick is still half way to the right and would give 0.375, so -1 shows that the pad
    // replaces its value instead of being added to it.
    EXPECT_EQ(Input::GetAxis("Joypad Left-Right"), -1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);

    // Pulled out: the held button comes up and the axes centre.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    engine->Step();
    EXPECT_FALSE(input->joypadConnected());
    // The test never released this button; the up edge comes from the loss of the device, without
    // which the button would stay held for good.
    EXPECT_TRUE(Input::GetJoypadButtonUp(2));
    EXPECT_EQ(Input::GetAxis("Joypad Left-Right"), 0);
    EXPECT_EQ(Input::GetAxis("Joypad Up-Down"), 0);
}

}  // namespace
}  // namespace kezo::platform
