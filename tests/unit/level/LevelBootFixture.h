#pragma once
// A headless engine over a small assets folder for the level bootstrap, spawn, camera and trace
// tests: scenes are written as files and loaded as the game loads them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsSystem.h"

namespace kezo::level_test {

namespace kp = kezo::platform;

using kezo::testing::ShippedFile;

struct LevelBootFixture : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;

    void SetUp() override {
        kp::Log::SetEcho(false);
        assets.Write("physics/layers.json", ShippedFile("physics/layers.json"));
    }
    void TearDown() override {
        engine.reset();
        kp::Log::SetEcho(true);
    }

    // Starts the engine (with physics) over the files written so far.
    void Start() {
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str());
        kp::PhysicsSystem::Install(*engine->engine);
    }
    // Writes a scene of these object entries (a JSON list's inside) and loads it now.
    void LoadScene(const std::string& name, const std::string& objects, const std::string& extra = "") {
        assets.Write("scenes/" + name + ".json",
                     "{\"name\": \"" + name + "\"" + extra + ", \"objects\": [" + objects + "]}");
        if (!engine) Start();
        ASSERT_TRUE(engine->engine->scenes().LoadNow(name));
    }
    void Frames(int n) { engine->engine->RunFrames(n); }
    static int Count(std::string_view name) {
        int n = 0;
        for (kp::GameObject* g : kp::AllGameObjects(true))
            n += g->name() == name ? 1 : 0;
        return n;
    }
};

}  // namespace kezo::level_test
