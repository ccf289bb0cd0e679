/*
 * Runs a bare engine without a store and checks that three frames count three.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

TEST(CoreSmoke, EngineSteps) {
    kezo::platform::EngineConfig config;
    config.openStore = false;
    kezo::platform::Engine engine(config);
    engine.RunFrames(3);
    EXPECT_EQ(kezo::platform::Time::frameCount(), 3);
}
