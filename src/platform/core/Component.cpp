/*
 * Forwards a component's requests to its game object or to the current world, which keeps the
 * sequences and scheduled calls. The component passes itself along as their owner, so stopping,
 * cancelling and counting concern its own entries.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace kezo::platform {

Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::name() const {
    // Static, so the returned reference stays valid for a component without an object.
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Set before the world is told, so that isActiveAndEnabled already gives the new state during
    // the notification.
    enabled_ = enabled;
    if (gameObject_) CurrentWorld().OnComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

SequenceId Component::StartSequence(Sequence sequence) {
    return CurrentWorld().StartSequence(this, std::move(sequence));
}
void Component::StopSequence(SequenceId id) {
    CurrentWorld().StopSequence(this, id);
}
void Component::StopAllSequences() {
    CurrentWorld().StopAllSequences(this);
}
int Component::RunningSequenceCount() const {
    return CurrentWorld().RunningSequenceCount(this);
}

void Component::Invoke(std::string_view method, float delay) {
    // A negative delay counts as zero. The due time is absolute scaled time: at 10 s, a delay of 2
    // gives 12. The final 0 means no repeat.
    CurrentWorld().Schedule(this, std::string(method), Time::clock().time + (delay > 0 ? delay : 0), 0);
}
void Component::InvokeRepeating(std::string_view method, float delay, float repeatRate) {
    CurrentWorld().Schedule(this, std::string(method), Time::clock().time + (delay > 0 ? delay : 0),
                            repeatRate);
}
void Component::CancelInvoke() {
    CurrentWorld().CancelScheduled(this, {});
}
void Component::CancelInvoke(std::string_view method) {
    // An empty name means every method to CancelScheduled, so without this check it would cancel
    // all of the component's calls.
    if (method.empty()) return;
    CurrentWorld().CancelScheduled(this, method);
}
bool Component::IsInvoking(std::string_view method) const {
    return CurrentWorld().IsScheduled(this, method);
}
bool Component::IsInvoking() const {
    return CurrentWorld().IsScheduled(this, {});
}

void Component::SendMessage(std::string_view method, const Arg& arg) const {
    if (gameObject_) gameObject_->SendMessage(method, arg);
}

}  // namespace kezo::platform
