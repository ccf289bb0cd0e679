// The frame state built from input events: edges, axes, buttons, touch phases, the mouse as a
// touch and typed text.
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace kezo::platform {
namespace {

// Drives one InputState through successive frames. The first call to Next opens frame 1, and the
// frame numbers written in the events below follow that count, empty calls included.
struct Frames {
    InputState state;
    // Starts the next frame and applies its events.
    void Next(std::initializer_list<InputEvent> events = {}) {
        // Has to come before the events are applied: it ends the one-frame edges of the previous
        // frame, and run afterwards it would wipe out the new ones.
        state.BeginFrame();
        for (const InputEvent& e : events)
            state.Apply(e);
    }
};

TEST(InputState, KeyPressShowsWentDownInExactlyOneFrame) {
    Frames f;
    f.Next({InputEvent::Key(1, KeyCode::C, true)});
    EXPECT_TRUE(f.state.GetKeyDown(KeyCode::C));
    EXPECT_TRUE(f.state.GetKey(KeyCode::C));
    EXPECT_FALSE(f.state.GetKeyDown(KeyCode::X));
    // Three frames without events: the key stays held because no release came, while the went-down
    // edge is gone after its one frame.
    for (int i = 0; i < 3; ++i) {
        f.Next();
        EXPECT_FALSE(f.state.GetKeyDown(KeyCode::C));
        EXPECT_TRUE(f.state.GetKey(KeyCode::C));
    }
    // A repeated down while held is no new press.
    f.Next({InputEvent::Key(5, KeyCode::C, true)});
    EXPECT_FALSE(f.state.GetKeyDown(KeyCode::C));
    f.Next({InputEvent::Key(6, KeyCode::C, false)});
    EXPECT_TRUE(f.state.GetKeyUp(KeyCode::C));
    EXPECT_FALSE(f.state.GetKey(KeyCode::C));
    f.Next();
    EXPECT_FALSE(f.state.GetKeyUp(KeyCode::C));
}

TEST(InputState, PressAndReleaseInOneFrameShowBothEdges) {
    Frames f;
    // A tap shorter than a frame must not get lost. Both edges show, while GetKey gives the state
    // after the last event, which is up.
    f.Next({InputEvent::Key(1, KeyCode::Space, true), InputEvent::Key(1, KeyCode::Space, false)});
    EXPECT_TRUE(f.state.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(f.state.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(f.state.GetKey(KeyCode::Space));
    EXPECT_TRUE(f.state.anyKeyDown());
    f.Next();
    EXPECT_FALSE(f.state.anyKeyDown());
}

TEST(InputState, AxesHoldTheirValueAndButtonsHaveEdges) {
    Frames f;
    f.Next({InputEvent::Axis(1, JoypadAxis::LeftRight, 1), InputEvent::Axis(1, JoypadAxis::UpDown, -0.5f),
            InputEvent::Button(1, 2, true)});
    EXPECT_FLOAT_EQ(f.state.GetAxis(JoypadAxis::LeftRight), 1);
    EXPECT_FLOAT_EQ(f.state.GetAxis(JoypadAxis::UpDown), -0.5f);
    EXPECT_TRUE(f.state.GetJoypadButtonDown(2));
    EXPECT_TRUE(f.state.GetJoypadButton(2));
    EXPECT_FALSE(f.state.GetJoypadButton(0));
    f.Next();
    // No axis event came in this frame, so the earlier value still stands; only an event with 0,
    // as further below, brings it back to the centre.
    EXPECT_FLOAT_EQ(f.state.GetAxis(JoypadAxis::LeftRight), 1);
    EXPECT_FALSE(f.state.GetJoypadButtonDown(2));
    EXPECT_TRUE(f.state.GetJoypadButton(2));
    f.Next({InputEvent::Button(3, 2, false), InputEvent::Axis(3, JoypadAxis::LeftRight, 0)});
    EXPECT_TRUE(f.state.GetJoypadButtonUp(2));
    EXPECT_FALSE(f.state.GetJoypadButton(2));
    EXPECT_FLOAT_EQ(f.state.GetAxis(JoypadAxis::LeftRight), 0);
    // Out-of-range buttons read idle rather than faulting.
    EXPECT_FALSE(f.state.GetJoypadButton(-1));
    // The count is one past the last valid index, so this and -1 test both ends of the range.
    EXPECT_FALSE(f.state.GetJoypadButton(kJoypadButtonCount));
}

TEST(InputState, TouchPhasesRunBeganMovedStationaryEndedThenGone) {
    Frames f;
    f.Next({InputEvent::Touch(1, 0, {100, 200}, TouchPhase::Began)});
    ASSERT_EQ(f.state.touches().size(), 1u);
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(f.state.touches()[0].position, Vec2(100, 200));
    f.Next({InputEvent::Touch(2, 0, {110, 190}, TouchPhase::Moved)});
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Moved);
    // The change since the previous frame: 110 - 100 = 10 and 190 - 200 = -10.
    EXPECT_EQ(f.state.touches()[0].deltaPosition, Vec2(10, -10));
    f.Next();
    // A finger that is down but gets no event becomes stationary with a zero delta, so an old
    // movement is not reported twice.
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(f.state.touches()[0].deltaPosition, Vec2(0, 0));
    f.Next({InputEvent::Touch(4, 1, {500, 300}, TouchPhase::Began)});
    ASSERT_EQ(f.state.touches().size(), 2u);
    // The second finger is listed after the first, and index and finger id are separate things
    // that happen to agree here.
    EXPECT_EQ(f.state.touches()[1].fingerId, 1);
    f.Next({InputEvent::Touch(5, 0, {120, 180}, TouchPhase::Ended),
            InputEvent::Touch(5, 1, {500, 300}, TouchPhase::Canceled)});
    // Touches that end or are canceled stay in the list for that one frame, so that readers can
    // see the final phase; the next frame drops them.
    ASSERT_EQ(f.state.touches().size(), 2u);
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(f.state.touches()[0].position, Vec2(120, 180));
    EXPECT_EQ(f.state.touches()[1].phase, TouchPhase::Canceled);
    f.Next();
    EXPECT_TRUE(f.state.touches().empty());
}

TEST(InputState, TouchThatBeginsAndEndsInOneFrameShowsBothPhases) {
    Frames f;
    f.Next({InputEvent::Touch(1, 3, {10, 10}, TouchPhase::Began),
            InputEvent::Touch(1, 3, {12, 14}, TouchPhase::Moved),
            InputEvent::Touch(1, 3, {20, 30}, TouchPhase::Ended)});
    ASSERT_EQ(f.state.touches().size(), 1u);
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Began);
    // A touch shows one phase a frame, so the began frame takes in the move to (12, 14), and the
    // end at (20, 30) is held back until the next frame.
    EXPECT_EQ(f.state.touches()[0].position, Vec2(12, 14));
    f.Next();
    // No new event was applied; this is the end kept over from the frame before, and only after it
    // does the touch disappear.
    ASSERT_EQ(f.state.touches().size(), 1u);
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(f.state.touches()[0].position, Vec2(20, 30));
    f.Next();
    EXPECT_TRUE(f.state.touches().empty());
}

TEST(InputState, MouseCountsAsTouchZeroUntilARealFingerComes) {
    Frames f;
    f.Next({InputEvent::MouseMove(1, {40, 50})});
    EXPECT_EQ(f.state.mousePosition(), Vec2(40, 50));
    // Moving the mouse with no button down gives a position but no touch.
    EXPECT_TRUE(f.state.touches().empty());
    f.Next({InputEvent::MouseButton(2, {40, 50}, 0, true)});
    EXPECT_TRUE(f.state.GetMouseButtonDown(0));
    ASSERT_EQ(f.state.touches().size(), 1u);
    // The left button acts as finger 0, and the touch follows the mouse until the button comes up.
    EXPECT_EQ(f.state.touches()[0].fingerId, 0);
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Began);
    f.Next({InputEvent::MouseMove(3, {60, 50})});
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(f.state.touches()[0].position, Vec2(60, 50));
    f.Next({InputEvent::MouseButton(4, {60, 50}, 0, false)});
    EXPECT_TRUE(f.state.GetMouseButtonUp(0));
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Ended);
    f.Next();
    EXPECT_TRUE(f.state.touches().empty());

    // The right button is no touch; a real finger cancels the mouse touch and the mouse stays out.
    f.Next({InputEvent::MouseButton(6, {1, 1}, 1, true)});
    EXPECT_TRUE(f.state.GetMouseButton(1));
    EXPECT_TRUE(f.state.touches().empty());
    f.Next({InputEvent::MouseButton(7, {5, 5}, 0, true)});
    f.Next({InputEvent::Touch(8, 0, {300, 300}, TouchPhase::Began)});
    // Both are listed in this frame: the mouse touch first, canceled, and then the real finger,
    // even though the two share finger id 0.
    ASSERT_EQ(f.state.touches().size(), 2u);
    EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(f.state.touches()[1].phase, TouchPhase::Began);
    f.Next({InputEvent::MouseMove(9, {9, 9})});
    ASSERT_EQ(f.state.touches().size(), 1u);
    // The canceled mouse touch has gone, and the move to (9, 9) leaves the real finger where it
    // was, although the left button was never released.
    EXPECT_EQ(f.state.touches()[0].position, Vec2(300, 300));
}

TEST(InputState, TypedTextLastsOneFrameWithReturnAndBackspace) {
    Frames f;
    f.Next({InputEvent::Text(1, "hé"), InputEvent::Key(1, KeyCode::Backspace, true),
            InputEvent::Key(1, KeyCode::Return, true), InputEvent::Text(1, "x")});
    // Text is put together in event order, with Backspace adding \b and Return adding \n, so the
    // "x" typed last comes after both.
    EXPECT_EQ(f.state.inputString(), "hé\b\nx");
    f.Next();
    EXPECT_EQ(f.state.inputString(), "");
}

}  // namespace
}  // namespace kezo::platform
