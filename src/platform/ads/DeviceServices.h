#pragma once
// Small services a phone gives every app and the desktop build imitates: the UTC wall clock, the
// application identifier and the 2D physics gravity setting.
//
// The UTC clock follows the ad host's clock (AdsSystem::Now): wall time in a window run, a virtual
// clock that starts at a fixed date in headless runs, so that expiry rules reproduce.
#include <string>

#include "platform/core/Math.h"

namespace kezo::platform {

class DeviceClock {
  public:
    // Seconds since 1970-01-01 UTC, now.
    static double UtcNow();
    // Moves the device clock forward by `seconds` (a phone left alone for hours; tests).
    static void Advance(double seconds);
    // Forgets every Advance (a new engine calls it).
    static void Reset();
};

// The application identifier the store page uses ("com.example.game").
const std::string& ApplicationIdentifier();
// Replaces the application identifier (the program's build data).
void SetApplicationIdentifier(const std::string& id);

// The 2D physics gravity in units/s^2; kept for scenes that mix in 2D pieces.
Vec2 Gravity2D();
// Sets the 2D physics gravity in units/s^2.
void SetGravity2D(const Vec2& gravity);

}  // namespace kezo::platform
