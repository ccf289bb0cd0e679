// Input scripts: reading every event kind, writing lines that read back the same, and messages for
// malformed lines that name the file, the line and what is wrong.
#include <gtest/gtest.h>

#include "platform/input/InputScript.h"

namespace kezo::platform {
namespace {

TEST(InputScript, ReadsEveryEventKind) {
    // Besides the event kinds, the text holds a blank line, a line ending in \r\n and a last line
    // with no line end; all three must be accepted.
    const std::string text =
        "{\"frame\": 1, \"key\": \"c\", \"down\": true}\n"
        "\n"
        "{\"frame\": 2, \"axis\": \"Joypad Up-Down\", \"value\": -0.25}\r\n"
        "{\"frame\": 2, \"button\": 3, \"down\": false}\n"
        "{\"frame\": 3, \"touch\": 1, \"x\": 100, \"y\": 200.5, \"phase\": \"began\"}\n"
        "{\"frame\": 4, \"touch\": 1, \"x\": 90, \"y\": 200, \"phase\": \"ended\"}\n"
        "{\"frame\": 4, \"mouse\": [5, 6], \"down\": true, \"mouseButton\": 1}\n"
        "{\"frame\": 4, \"mouse\": [7, 8]}\n"
        "{\"frame\": 9, \"text\": \"hi\\n\"}";
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, "s.jsonl", events, &error)) << error;
    // A mouse line with "down" becomes a button event, and one without it a plain move. Several
    // events may share a frame, and they keep the order of their lines.
    std::vector<InputEvent> expected = {
        InputEvent::Key(1, KeyCode::C, true),
        InputEvent::Axis(2, JoypadAxis::UpDown, -0.25f),
        InputEvent::Button(2, 3, false),
        InputEvent::Touch(3, 1, {100, 200.5f}, TouchPhase::Began),
        InputEvent::Touch(4, 1, {90, 200}, TouchPhase::Ended),
        InputEvent::MouseButton(4, {5, 6}, 1, true),
        InputEvent::MouseMove(4, {7, 8}),
        InputEvent::Text(9, "hi\n"),
    };
    EXPECT_EQ(events, expected);
}

TEST(InputScript, WrittenLinesReadBackExactly) {
    // The values are picked to be hard to write: 0.1f, 0.3f and 719.9f have no exact binary form,
    // so enough digits must be written to get the same float back, and the text mixes quotes, a
    // backslash, a non-ASCII letter and a tab.
    const std::vector<InputEvent> events = {
        InputEvent::Key(3, KeyCode::LeftArrow, true),
        InputEvent::Key(4, KeyCode::Keypad7, false),
        InputEvent::Key(4, KeyCode::Backslash, true),
        InputEvent::Axis(5, JoypadAxis::LeftRight, 0.1f),
        InputEvent::Axis(5, JoypadAxis::UpDown, -1),
        InputEvent::Button(6, 10, true),
        InputEvent::Touch(7, 2, {0.3f, 719.9f}, TouchPhase::Canceled),
        InputEvent::MouseButton(8, {1279, 0}, 0, false),
        InputEvent::MouseMove(9, {-3.5f, 2}),
        InputEvent::Text(10, "\"quoted\" \\ é \t"),
    };
    for (const InputEvent& e : events) {
        std::string line = FormatInputLine(e);
        std::string error;
        auto back = ParseInputLine(line, &error);
        // Stops the test here on failure, since the next line reads through the result.
        ASSERT_TRUE(back) << line << ": " << error;
        EXPECT_EQ(*back, e) << line;
    }
    // Pins the exact written form, with no spaces and the frame first, which a round trip alone
    // would not notice changing.
    EXPECT_EQ(FormatInputLine(InputEvent::Key(5, KeyCode::C, true)), R"({"frame":5,"key":"c","down":true})");
}

TEST(InputScript, KeyNamesReadInEitherForm) {
    for (KeyCode key : {KeyCode::A, KeyCode::Alpha5, KeyCode::Space, KeyCode::Return, KeyCode::LeftShift,
                        KeyCode::KeypadEnter, KeyCode::F12, KeyCode::UpArrow}) {
        // Each key has two names, the one used in scripts and the one of its enum value; both must
        // lead back to the same key.
        EXPECT_EQ(ParseKeyName(KeyName(key)), key) << KeyName(key);
        EXPECT_EQ(ParseKeyName(KeyEnumName(key)), key) << KeyEnumName(key);
    }
    // Upper and lower case make no difference, so an enum name written in small letters is still
    // found.
    EXPECT_EQ(ParseKeyName("leftarrow"), KeyCode::LeftArrow);
    EXPECT_EQ(ParseKeyName("C"), KeyCode::C);
    // An unknown name gives an empty result, not some default key.
    EXPECT_FALSE(ParseKeyName("hyper"));
}

// A faulty script and the error expected for it. The line member may hold several lines joined by
// \n, and whether the message is matched whole or only at its start is up to the test that uses
// it.
struct BadLine {
    const char* line;
    const char* message;
};

TEST(InputScript, MalformedLinesNameFileLineAndFault) {
    // Some messages here stop early, such as "invalid JSON: ", because only the start is compared.
    // The large numbers each pass a limit: 18446744073709551615 is 2^64 - 1 and does not fit a
    // signed 64-bit integer, 1e39 is above the largest float of about 3.4e38, and 4294967296 is
    // 2^32, which would turn into touch 0 if it were cut to 32 bits without a check.
    const BadLine cases[] = {
        {"{\"frame\": 1, \"key\": \"c\"", "invalid JSON: "},
        {"[1, 2]", "expected an object, found array"},
        {"{\"key\": \"c\", \"down\": true}", "frame: missing"},
        {"{\"frame\": 0, \"key\": \"c\", \"down\": true}",
         "frame: expected a whole number of at least 1, found 0"},
        {"{\"frame\": 2.5, \"key\": \"c\", \"down\": true}", "frame: expected a whole number, found number"},
        // Numbers past what a field holds: the fuzzer's 1e400 once ended the program.
        {"{\"frame\": 1e400, \"key\": \"c\", \"down\": true}",
         "invalid JSON: number overflow parsing '1e400'"},
        {"{\"frame\": 18446744073709551615, \"key\": \"c\", \"down\": true}",
         "frame: expected a whole number in [-9223372036854775808, 9223372036854775807], found "},
        {"{\"frame\": 1e300, \"key\": \"c\", \"down\": true}", "frame: expected a whole number in ["},
        {"{\"frame\": 1, \"touch\": 0, \"x\": 1e39, \"y\": 2, \"phase\": \"began\"}",
         "x: number out of range: 1e+39"},
        {"{\"frame\": 1, \"mouse\": [1, -1e39]}", "mouse[1]: number out of range: "},
        {"{\"frame\": 1, \"touch\": 4294967296, \"x\": 1, \"y\": 2, \"phase\": \"began\"}",
         "touch: expected a whole number in [-2147483648, 2147483647], found 4294967296"},
        {"{\"frame\": 1}", "no event"},
        {"{\"frame\": 1, \"key\": \"c\", \"button\": 0, \"down\": true}",
         "a line holds one event; found both \"key\" and \"button\""},
        {"{\"frame\": 1, \"key\": \"hyper\", \"down\": true}", "key: unknown key name 'hyper'"},
        {"{\"frame\": 1, \"key\": \"c\"}", "down: missing"},
        {"{\"frame\": 1, \"key\": \"c\", \"down\": 1}", "down: expected true or false, found number"},
        {"{\"frame\": 1, \"key\": \"c\", \"down\": true, \"held\": 1}", "held: unknown member"},
        {"{\"frame\": 1, \"key\": \"c\", \"down\": true, \"x\": 1}", "x: unknown member"},
        {"{\"frame\": 1, \"axis\": \"Horizontal\", \"value\": 1}",
         "axis: unknown value 'Horizontal' (one of: Joypad Left-Right, Joypad Up-Down)"},
        {"{\"frame\": 1, \"axis\": \"Joypad Up-Down\", \"value\": 1.5}",
         "value: expected a number in [-1, 1], found 1.5"},
        {"{\"frame\": 1, \"axis\": \"Joypad Up-Down\"}", "value: missing"},
        {"{\"frame\": 1, \"button\": 11, \"down\": true}",
         "button: expected a whole number in [0, 10], found 11"},
        {"{\"frame\": 1, \"touch\": 0, \"x\": 1, \"phase\": \"began\"}", "y: missing"},
        {"{\"frame\": 1, \"touch\": 0, \"x\": 1, \"y\": 2, \"phase\": \"held\"}",
         "phase: unknown value 'held' (one of: began, moved, ended, canceled)"},
        {"{\"frame\": 1, \"touch\": 0, \"x\": \"1\", \"y\": 2, \"phase\": \"began\"}",
         "x: expected a number, found string"},
        {"{\"frame\": 1, \"mouse\": [1]}", "mouse: expected [x, y], found a list of 1"},
        {"{\"frame\": 1, \"mouse\": [1, 2], \"mouseButton\": 1}",
         "mouseButton: needs \"down\" (true or false)"},
        {"{\"frame\": 1, \"text\": 5}", "text: expected a text, found number"},
    };
    for (const BadLine& c : cases) {
        std::string text = std::string("{\"frame\": 1, \"text\": \"ok\"}\n") + c.line + "\n";
        // Holds one event beforehand. If the good first line were added to it or the list were
        // cleared, the size would be 2 or 0 instead of 1.
        std::vector<InputEvent> events = {InputEvent::Text(1, "kept")};
        std::string error;
        EXPECT_FALSE(ParseInputScript(text, "dir/run.jsonl", events, &error)) << c.line;
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the error begins with the expected text.
        EXPECT_EQ(error.rfind(std::string("dir/run.jsonl:2: ") + c.message, 0), 0u) << error;
        EXPECT_EQ(events.size(), 1u) << "a failed read leaves the output alone";
    }
}

TEST(InputScript, OrderAndTouchSequenceAreChecked) {
    // Each line here is well formed by itself; the fault shows only against the lines before it.
    // The reader therefore has to remember the last frame and which touches are down while it goes
    // through the script.
    const BadLine cases[] = {
        {"{\"frame\": 5, \"text\": \"a\"}\n{\"frame\": 4, \"text\": \"b\"}",
         "run.jsonl:2: frame 4 comes after frame 5; lines must be in frame order"},
        {"{\"frame\": 1, \"touch\": 0, \"x\": 1, \"y\": 1, \"phase\": \"moved\"}",
         "run.jsonl:1: touch 0 is moved but has not begun"},
        {"{\"frame\": 1, \"touch\": 2, \"x\": 1, \"y\": 1, \"phase\": \"began\"}\n"
         "{\"frame\": 2, \"touch\": 2, \"x\": 1, \"y\": 1, \"phase\": \"began\"}",
         "run.jsonl:2: touch 2 begins again before it ended"},
        {"{\"frame\": 1, \"touch\": 0, \"x\": 1, \"y\": 1, \"phase\": \"began\"}\n"
         "{\"frame\": 2, \"touch\": 0, \"x\": 1, \"y\": 1, \"phase\": \"ended\"}\n"
         "{\"frame\": 3, \"touch\": 0, \"x\": 1, \"y\": 1, \"phase\": \"ended\"}",
         "run.jsonl:3: touch 0 is ended but has not begun"},
    };
    for (const BadLine& c : cases) {
        std::vector<InputEvent> events;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.line, "run.jsonl", events, &error));
        // Compared whole, unlike in the malformed-line test, so the messages in this table must be
        // complete.
        EXPECT_EQ(error, c.message);
    }
}

TEST(InputScript, MissingFileIsNamed) {
    std::vector<InputEvent> events;
    std::string error;
    EXPECT_FALSE(LoadInputScript("/nonexistent/kezo/input.jsonl", events, &error));
    // The message gives the path without a line number, as no line was read.
    EXPECT_EQ(error, "/nonexistent/kezo/input.jsonl: cannot be read");
}

}  // namespace
}  // namespace kezo::platform
