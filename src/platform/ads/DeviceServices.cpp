/*
 * Keeps the clock offset, application identifier and 2D gravity in process-wide variables, so they
 * outlive an engine until they are set or reset.
 */
#include "platform/ads/DeviceServices.h"

#include <chrono>

#include "platform/ads/AdsSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace kezo::platform {
namespace {
// Headless runs start their virtual wall clock here (2026-01-01 00:00 UTC).
constexpr double kVirtualEpoch = 1767225600.0;
double gOffset = 0;
std::string gAppId = "com.pelk.kezo";
Vec2 gGravity2D{0, -9.81f};
}  // namespace

double DeviceClock::UtcNow() {
    Engine* engine = Engine::Current();
    if (engine && engine->config().headless) {
        // Find() instead of Get(), so that reading the time does not add an ad host. With Now() at
        // 10 and one hour advanced, the result is 1767225600 + 10 + 3600 = 1767229210.
        AdsSystem* ads = AdsSystem::Find();
        double now = ads ? ads->Now() : Time::clock().realtime;
        return kVirtualEpoch + now + gOffset;
    }
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count() + gOffset;
}

void DeviceClock::Advance(double seconds) {
    gOffset += seconds;
}
void DeviceClock::Reset() {
    gOffset = 0;
}

const std::string& ApplicationIdentifier() {
    return gAppId;
}
void SetApplicationIdentifier(const std::string& id) {
    gAppId = id;
}

Vec2 Gravity2D() {
    return gGravity2D;
}
void SetGravity2D(const Vec2& gravity) {
    gGravity2D = gravity;
}

}  // namespace kezo::platform
