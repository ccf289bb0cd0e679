#pragma once
// Timed sequences: C++20 coroutines owned by the component that starts them.
//
//   Sequence Door::OpenSlowly() {
//       co_await Seconds(0.5f);          // scaled game time
//       while (angle < 90) { angle += 5; co_await NextFrame(); }
//       co_await Other();                // a nested sequence runs to its end first
//   }
//   StartSequence(OpenSlowly());
//
// A sequence runs at once up to its first wait. Disabling or destroying the owner, or
// StopAllSequences, ends it; the coroutine frame (and any nested one) is destroyed then.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace kezo::platform {

enum class WaitKind : uint8_t {
    None,
    NextFrame,        // resumes in the next frame's sequence phase
    Seconds,          // scaled game time
    SecondsUnscaled,  // unscaled game time
    SecondsRealtime,  // real time since start (virtual in headless runs)
    PhysicsStep,      // after the next physics step
    EndOfFrame,       // after rendering in this frame
    Until,            // checked in each frame's sequence phase
};

struct SequenceState;

class Sequence {
  public:
    struct promise_type {
        SequenceState* root = nullptr;
        std::coroutine_handle<> continuation;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a sequence runs it as a nested step of the awaiting one.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().root = parent.promise().root;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() noexcept {}
    };
    NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{handle_}; }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Book-keeping of one running top-level sequence.
struct SequenceState {
    uint64_t id = 0;
    class Component* owner = nullptr;
    Sequence::Handle root;
    std::coroutine_handle<> current;  // innermost suspended coroutine
    WaitKind wait = WaitKind::None;
    double until = 0;       // time the wait ends, on the wait's clock
    int64_t waitFrame = 0;  // frame in which the wait began: frame waits end in a later frame
    std::function<bool()> predicate;
    bool finished = false;
    bool running = false;
    bool stopRequested = false;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `t` seconds of scaled game time (frozen while the time scale is 0).
detail::WaitAwaiter Seconds(float t);
// Waits `t` seconds of unscaled game time.
detail::WaitAwaiter SecondsUnscaled(float t);
// Waits `t` seconds of real time (virtual in headless runs).
detail::WaitAwaiter SecondsRealtime(float t);
// Resumes in the next frame.
detail::WaitAwaiter NextFrame();
// Resumes after the next physics step.
detail::WaitAwaiter NextPhysicsStep();
// Resumes at the end of this frame, after rendering.
detail::WaitAwaiter EndOfFrame();
// Resumes in the first frame in which `predicate` returns true (checked each frame).
// Takes a named callable only: gcc 12 destroys a lambda written inside a co_await expression
// twice, which releases its captures early. Write
//   auto done = [download] { return download->IsDone(); };
//   co_await Until(done);
template <class F>
detail::WaitAwaiter Until(F& predicate) {
    return {WaitKind::Until, 0, std::function<bool()>(predicate)};
}

// Identifies one started sequence, for StopSequence.
struct SequenceId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace kezo::platform
