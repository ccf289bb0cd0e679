/*
 * Handles the end of a sequence and builds the awaiters its waits are made of. The wait functions
 * only fill in a kind and a duration; calling one without co_await suspends nothing.
 */
#include "platform/core/Sequence.h"

#include <cstdlib>

#include "platform/core/Log.h"

namespace kezo::platform {

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // A nested sequence hands control back to the one that awaited it.
    if (h.promise().continuation) return h.promise().continuation;
    // Nobody awaited this sequence, so control returns to whoever resumed it; the frame stays
    // suspended until its handle is destroyed.
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    Log::Error("A sequence raised an exception; game code must not throw.");
    // Returning instead would run on to the final suspend, as if the sequence had completed
    // normally.
    std::abort();
}

detail::WaitAwaiter Seconds(float t) {
    return {WaitKind::Seconds, t, {}};
}
detail::WaitAwaiter SecondsUnscaled(float t) {
    return {WaitKind::SecondsUnscaled, t, {}};
}
detail::WaitAwaiter SecondsRealtime(float t) {
    return {WaitKind::SecondsRealtime, t, {}};
}
detail::WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0, {}};
}
detail::WaitAwaiter NextPhysicsStep() {
    return {WaitKind::PhysicsStep, 0, {}};
}
detail::WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame, 0, {}};
}

}  // namespace kezo::platform
