/*
 * Turns a frame's input events into the state that game code polls, and serves that state through
 * static calls. InputSystem::BeginFrame gathers script, queued and device events, lets
 * InputState::BeginFrame close the previous frame, then applies the events one by one and records
 * them when a recording is open. InputState keeps held bits across frames and edge bits for one
 * frame, and holds touches in two parallel vectors that must change together. The facade calls at
 * the end read the system in gActive, or an idle state when there is none, so their results change
 * as BeginFrame runs.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/InputDevices.h"

namespace kezo::platform {

namespace {
// Set by the InputSystem constructor, so the system built last is the one the facade reads.
InputSystem* gActive = nullptr;

// Returns -1 for key code 0 as well as for codes outside the table, so such keys are ignored when
// applied and read as not held.
int KeyIndex(KeyCode key) {
    int i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount ? i : -1;
}

bool Ended(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Presses and releases of one button set, with the edges of the frame.
template <size_t N>
void Press(std::bitset<N>& held, std::bitset<N>& down, std::bitset<N>& up, int index, bool pressed) {
    // An edge is set only when the held bit changes, so a repeated press of a held button gives no
    // second down edge. A press and a release in one frame leave held false with both down and up
    // true.
    if (index < 0 || index >= static_cast<int>(N)) return;
    if (pressed && !held[index]) {
        held[index] = true;
        down[index] = true;
    } else if (!pressed && held[index]) {
        held[index] = false;
        up[index] = true;
    }
}

// The range check comes first because bitset's operator[] does not check its index, and game code
// may pass any button number.
template <size_t N>
bool Test(const std::bitset<N>& bits, int index) {
    return index >= 0 && index < static_cast<int>(N) && bits[index];
}
}  // namespace

// ---- InputState --------------------------------------------------------------------------------

void InputState::BeginFrame() {
    // Only the edges are cleared. Held bits, axis values and the mouse position last until an
    // event changes them.
    keyDown_.reset();
    keyUp_.reset();
    buttonDown_.reset();
    buttonUp_.reset();
    mouseDown_.reset();
    mouseUp_.reset();
    text_.clear();
    // Compacts both touch vectors in place and in order. kept never passes i, so no unread entry
    // is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < touches_.size(); ++i) {
        // An ended touch has already been visible for one frame and is dropped here.
        if (Ended(touches_[i].phase)) continue;
        Touch t = touches_[i];
        TouchExtra x = touchExtra_[i];
        // Shows an end that was held back last frame. A finger that began at (10, 10) and lifted
        // at (30, 10) in one frame now reads Ended at (30, 10) with a delta of (20, 0), and is
        // dropped at the next frame start.
        if (x.endPending) {
            t.deltaPosition = x.pendingPosition - t.position;
            t.position = x.pendingPosition;
            t.phase = x.pendingPhase;
            x.endPending = false;
        } else {
            t.deltaPosition = Vec2(0);
            t.phase = TouchPhase::Stationary;
        }
        // The base from which this frame's moves and end measure their delta.
        x.frameStart = t.position;
        touches_[kept] = t;
        touchExtra_[kept] = x;
        ++kept;
    }
    touches_.resize(kept);
    touchExtra_.resize(kept);
}

// A touch whose end is pending counts as gone, so the same finger id can begin again in that frame
// as a separate touch.
bool InputState::Live(int index) const {
    return !Ended(touches_[index].phase) && !touchExtra_[index].endPending;
}

// The source is part of the match because the mouse touch uses finger id 0, which a real finger
// may have too.
int InputState::FindLive(int fingerId, bool fromMouse) const {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (touches_[i].fingerId == fingerId && touchExtra_[i].fromMouse == fromMouse &&
            Live(static_cast<int>(i)))
            return static_cast<int>(i);
    return -1;
}

bool InputState::AnyRealTouchLive() const {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (!touchExtra_[i].fromMouse && Live(static_cast<int>(i))) return true;
    return false;
}

void InputState::TouchBegan(int fingerId, bool fromMouse, Vec2 position) {
    Touch t;
    t.fingerId = fingerId;
    t.position = position;
    t.phase = TouchPhase::Began;
    TouchExtra x;
    x.fromMouse = fromMouse;
    x.frameStart = position;
    touches_.push_back(t);
    touchExtra_.push_back(x);
}

void InputState::TouchMoved(int index, Vec2 position) {
    Touch& t = touches_[index];
    t.position = position;
    // Measured from the frame's start, not from the previous event, so several moves add up: x
    // going 100, 105, 112 in one frame gives a delta of 12.
    t.deltaPosition = position - touchExtra_[index].frameStart;
    // A move in the frame the touch began must not hide its Began phase.
    if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
}

void InputState::TouchEnded(int index, Vec2 position, TouchPhase phase) {
    Touch& t = touches_[index];
    TouchExtra& x = touchExtra_[index];
    if (t.phase == TouchPhase::Began) {
        // A touch that began this frame keeps its Began so that game code sees it; it ends next frame.
        x.endPending = true;
        x.pendingPhase = phase;
        x.pendingPosition = position;
        return;
    }
    t.position = position;
    t.deltaPosition = position - x.frameStart;
    t.phase = phase;
}

void InputState::Apply(const InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::Key: {
            int i = KeyIndex(e.key);
            if (i < 0) return;
            // Read before Press changes the bit, so that repeated down events for a held key add
            // no further characters to the text.
            bool wasHeld = keyHeld_[i];
            Press(keyHeld_, keyDown_, keyUp_, i, e.down);
            if (e.down && !wasHeld) {
                if (e.key == KeyCode::Return || e.key == KeyCode::KeypadEnter) text_ += '\n';
                if (e.key == KeyCode::Backspace) text_ += '\b';
            }
            break;
        }
        case InputEventKind::Axis:
            axes_[static_cast<int>(e.axis)] = std::clamp(e.value, -1.0f, 1.0f);
            break;
        case InputEventKind::JoypadButton:
            Press(buttonHeld_, buttonDown_, buttonUp_, e.button, e.down);
            break;
        case InputEventKind::Touch: {
            // This index stays valid while the mouse touch is cancelled below, since TouchEnded
            // only marks a touch and erases nothing.
            int index = FindLive(e.fingerId, false);
            if (e.phase == TouchPhase::Began) {
                // A real finger takes over from the mouse.
                int mouse = FindLive(0, true);
                // If the mouse touch itself began this frame, TouchEnded holds the cancel back
                // until the next frame.
                if (mouse >= 0) TouchEnded(mouse, touches_[mouse].position, TouchPhase::Canceled);
                // A second Began for a finger that is already down counts as a move, so one finger
                // does not appear as two live touches.
                if (index >= 0) {
                    TouchMoved(index, e.position);
                } else {
                    TouchBegan(e.fingerId, false, e.position);
                }
            } else if (index >= 0) {
                if (e.phase == TouchPhase::Moved) {
                    TouchMoved(index, e.position);
                } else {
                    TouchEnded(index, e.position,
                               e.phase == TouchPhase::Canceled ? TouchPhase::Canceled : TouchPhase::Ended);
                }
            }
            break;
        }
        case InputEventKind::Mouse: {
            mouse_ = e.position;
            int touch = FindLive(0, true);
            if (e.hasButton) {
                bool wasHeld = Test(mouseHeld_, e.button);
                Press(mouseHeld_, mouseDown_, mouseUp_, e.button, e.down);
                // Needs a fresh press: after a real finger has cancelled the mouse touch, a button
                // still held does not start another one until it is released and pressed again.
                if (e.button == 0 && e.down && !wasHeld && touch < 0 && !AnyRealTouchLive()) {
                    TouchBegan(0, true, e.position);
                    touch = -1;
                } else if (e.button == 0 && !e.down && touch >= 0) {
                    TouchEnded(touch, e.position, TouchPhase::Ended);
                    // Keeps the TouchMoved call below from turning the touch that just ended back
                    // into Moved.
                    touch = -1;
                }
            }
            // Reached by plain mouse moves and by events of the other buttons; both drag the touch
            // along.
            if (touch >= 0) TouchMoved(touch, e.position);
            break;
        }
        case InputEventKind::Text:
            text_ += e.text;
            break;
    }
}

bool InputState::GetKey(KeyCode key) const {
    return KeyIndex(key) >= 0 && keyHeld_[KeyIndex(key)];
}
bool InputState::GetKeyDown(KeyCode key) const {
    return KeyIndex(key) >= 0 && keyDown_[KeyIndex(key)];
}
bool InputState::GetKeyUp(KeyCode key) const {
    return KeyIndex(key) >= 0 && keyUp_[KeyIndex(key)];
}
bool InputState::anyKey() const {
    return keyHeld_.any();
}
bool InputState::anyKeyDown() const {
    return keyDown_.any() || buttonDown_.any() || mouseDown_.any();
}
bool InputState::GetJoypadButton(int button) const {
    return Test(buttonHeld_, button);
}
bool InputState::GetJoypadButtonDown(int button) const {
    return Test(buttonDown_, button);
}
bool InputState::GetJoypadButtonUp(int button) const {
    return Test(buttonUp_, button);
}
bool InputState::GetMouseButton(int button) const {
    return Test(mouseHeld_, button);
}
bool InputState::GetMouseButtonDown(int button) const {
    return Test(mouseDown_, button);
}
bool InputState::GetMouseButtonUp(int button) const {
    return Test(mouseUp_, button);
}

// ---- InputSystem -------------------------------------------------------------------------------

InputSystem::InputSystem(const InputSystemDef& def) : def_(def) {
    if (def_.devices) devices_ = std::make_unique<InputDevices>(def_.deadZone);
    gActive = this;
}

InputSystem::~InputSystem() {
    StopRecording();
    // A system built later may have taken over gActive, and it must stay active when this one
    // goes.
    if (gActive == this) gActive = nullptr;
}

InputSystem* InputSystem::Install(Engine& engine, const InputSystemDef& def) {
    // When a system already exists, def is ignored and the existing setup stays.
    if (auto* existing = engine.GetSystem<InputSystem>()) return existing;
    return engine.AddSystem(std::make_unique<InputSystem>(def));
}

InputSystem* InputSystem::Active() {
    return gActive;
}

bool InputSystem::LoadScript(const std::string& path, std::string* error) {
    // Parsed into a local list, so a failed load leaves the current script and its position
    // untouched.
    std::vector<InputEvent> events;
    if (!LoadInputScript(path, events, error)) return false;
    SetScript(std::move(events));
    return true;
}

void InputSystem::SetScript(std::vector<InputEvent> events) {
    script_ = std::move(events);
    nextScriptEvent_ = 0;
    // The earliest frame that can still apply events. With a run frame count of 10, events up to
    // frame 10 are skipped and those of frame 11 are kept. The loop stops at the first event not
    // yet past, which is why the list must be in frame order.
    const int64_t next = Time::runFrameCount() + 1;
    while (nextScriptEvent_ < script_.size() && script_[nextScriptEvent_].frame < next)
        ++nextScriptEvent_;
}

bool InputSystem::StartRecording(const std::string& path, std::string* error) {
    // Ends a recording in progress first, even if the new file then cannot be created.
    StopRecording();
    record_ = std::fopen(path.c_str(), "wb");
    if (!record_) {
        if (error) *error = path + ": cannot be created for the input recording";
        return false;
    }
    recordPath_ = path;
    recordFailed_ = false;
    return true;
}

void InputSystem::StopRecording() {
    if (!record_) return;
    // fclose writes out what is still buffered, so it can fail too. That is logged only if no
    // earlier write error was, and recordFailed_ stays set until the next StartRecording.
    if (std::fclose(record_) != 0 && !recordFailed_) {
        Log::Error("Input recording " + recordPath_ + ": the last lines could not be written");
        recordFailed_ = true;
    }
    record_ = nullptr;
}

void InputSystem::Queue(const InputEvent& event) {
    queued_.push_back(event);
}

bool InputSystem::joypadConnected() const {
    return devices_ && devices_->joypadConnected();
}

void InputSystem::BeginFrame() {
    // Run frames, not game frames: a paused game (a full-screen ad) must not hold back a script's
    // presses, and a press on the ad's close button belongs to the frame it was made in.
    const int64_t frame = Time::runFrameCount();
    // The order in scratch_ is the order of application: script, then queued, then device events.
    scratch_.clear();
    while (nextScriptEvent_ < script_.size() && script_[nextScriptEvent_].frame <= frame)
        scratch_.push_back(script_[nextScriptEvent_++]);
    for (InputEvent& e : queued_)
        scratch_.push_back(std::move(e));
    queued_.clear();
    if (devices_) {
        bool quit = false;
        // Stays at -1 when there is no focus change to report; 1 raises true and 0 raises false.
        int focus = -1;
        devices_->Poll(screen_, scratch_, quit, focus);
        if (quit && Engine::Current()) Engine::Current()->RequestQuit();
        // Handlers run before the state moves on, so they still read the previous frame's input.
        // Events they queue wait for the next frame.
        if (focus >= 0) focusChanged_.Raise(focus == 1);
    }

    // Must come before the Apply calls, or it would wipe the edges and text they set.
    state_.BeginFrame();
    frameEvents_.clear();
    for (InputEvent& e : scratch_) {
        // Text events pass this filter, as do touch and mouse events.
        if (!def_.keyboardAndJoypad && (e.kind == InputEventKind::Key || e.kind == InputEventKind::Axis ||
                                        e.kind == InputEventKind::JoypadButton)) {
            if (!warnedFiltered_) {
                Log::Warning("Input: keyboard and joypad are off (touch only); their events are ignored");
                warnedFiltered_ = true;
            }
            continue;
        }
        // Stamps the frame of application, so an event queued with frame 0 and applied in frame 40
        // is recorded as frame 40 and replays there.
        e.frame = frame;
        state_.Apply(e);
        frameEvents_.push_back(std::move(e));
    }

    if (record_ && !frameEvents_.empty()) {
        std::string lines;
        for (const InputEvent& e : frameEvents_)
            lines += FormatInputLine(e) + "\n";
        // Flushing each frame hands the lines to the system at once, so a later crash does not
        // lose them. After a failure later frames are still tried, but the error is logged once.
        bool ok =
            std::fwrite(lines.data(), 1, lines.size(), record_) == lines.size() && std::fflush(record_) == 0;
        if (!ok && !recordFailed_) {
            Log::Error("Input recording " + recordPath_ +
                       ": cannot write (disk full?); the recording is incomplete");
            recordFailed_ = true;
        }
    }
}

// ---- Input facade ------------------------------------------------------------------------------

namespace {
const InputState& State() {
    static const InputState idle;
    return gActive ? gActive->state() : idle;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
    return State().GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    return State().GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return State().GetKeyUp(key);
}
bool Input::anyKey() {
    return State().anyKey();
}
bool Input::anyKeyDown() {
    return State().anyKeyDown();
}

float Input::GetAxis(std::string_view name) {
    if (auto axis = ParseAxisName(name)) return State().GetAxis(*axis);
    // Remembers the names already reported, so a game that asks every frame logs each wrong name
    // once.
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(std::string(name)).second)
        Log::Error("Input axis '" + std::string(name) +
                   "' is not set up (the axes are \"Joypad Left-Right\" and \"Joypad Up-Down\")");
    return 0;
}

float Input::GetAxis(JoypadAxis axis) {
    return State().GetAxis(axis);
}
bool Input::GetJoypadButton(int button) {
    return State().GetJoypadButton(button);
}
bool Input::GetJoypadButtonDown(int button) {
    return State().GetJoypadButtonDown(button);
}
bool Input::GetJoypadButtonUp(int button) {
    return State().GetJoypadButtonUp(button);
}
int Input::touchCount() {
    return static_cast<int>(State().touches().size());
}

Touch Input::GetTouch(int index) {
    const auto& touches = State().touches();
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        Log::Error("Input.GetTouch: index " + std::to_string(index) + " is out of range (" +
                   std::to_string(touches.size()) + " touches this frame)");
        // This default reads as finger 0 in phase Began, so callers should check touchCount()
        // rather than the returned touch.
        return Touch{};
    }
    return touches[index];
}

Vec2 Input::mousePosition() {
    return State().mousePosition();
}
bool Input::GetMouseButton(int button) {
    return State().GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    return State().GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    return State().GetMouseButtonUp(button);
}
// Refers to the live text, which the next frame start clears; copy it to keep it longer.
const std::string& Input::inputString() {
    return State().inputString();
}

}  // namespace kezo::platform
