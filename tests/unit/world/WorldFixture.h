#pragma once
// A headless engine over a small assets folder of test templates, and helpers to build world
// fixtures in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "audio/AudioPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace kezo::world_test {

namespace kp = kezo::platform;

using kezo::testing::ShippedFile;

struct WorldFixture : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;

    void SetUp() override {
        kp::Log::SetEcho(false);
        assets.Write("build.json", R"({"scenes": ["scenes/Pit.json"]})");
        assets.Write("physics/layers.json", ShippedFile("physics/layers.json"));
        assets.Write("templates/Remains.json", R"({"name": "Remains"})");
        assets.Write("templates/Spark.json", R"({"name": "Spark"})");
        assets.Write("templates/Drop.json", R"({"name": "Drop", "components": [
            {"type": "SphereCollider", "radius": 0.2}, {"type": "Rigidbody"}]})");
        WriteAssets();
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str());
    }
    void TearDown() override {
        engine.reset();
        kp::Log::SetEcho(true);
    }
    // Adds fixture files before the engine starts.
    virtual void WriteAssets() {}

    void Frames(int n) { engine->engine->RunFrames(n); }
    kp::GameObject* Template(const std::string& name) { return kp::Resources::LoadTemplate(name); }

    // An empty object at `position` with a tag and a layer.
    kp::GameObject* Make(const std::string& name, kp::Vec3 position = kp::Vec3(0),
                         const std::string& tag = "Untagged", int layer = kp::Layers::Default) {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->SetTag(tag);
        g->SetLayer(layer);
        g->transform()->SetPosition(position);
        return g;
    }
    // A static floor box whose top is at `top`, centred on x, on the "Environment" layer.
    kp::GameObject* Floor(float top, float x = 0, float width = 10, kp::Vec3 eulerDegrees = kp::Vec3(0)) {
        kp::GameObject* g = Make("Floor", {x, top - 0.5f, 0}, "Untagged", kp::Layers::Environment);
        g->transform()->SetEulerAngles(eulerDegrees);
        g->AddComponent<kp::BoxCollider>()->size = {width, 1, 10};
        return g;
    }
    // A floating body (no gravity, no turning) with a capsule, as units are for these tests.
    kp::GameObject* Unit(const std::string& name, kp::Vec3 position, const std::string& tag, int layer) {
        kp::GameObject* g = Make(name, position, tag, layer);
        g->AddComponent<kp::CapsuleCollider>()->radius = 0.4f;
        auto* body = g->AddComponent<kp::Rigidbody>();
        body->useGravity = false;
        body->constraints = kp::kFreezeRotation;
        return g;
    }
    // The level's sound library with no effects: every effect asked for is logged by name.
    void SilentAudioPlayer() { Make("AudioPlayer")->AddComponent<KEZO::AudioPlayer>(); }

    // Live objects of the scene with exactly this name.
    int CountNamed(const std::string& name) {
        int n = 0;
        for (kp::GameObject* g : kp::AllGameObjects(true))
            n += g->name() == name && !g->destroyRequested();
        return n;
    }
};

}  // namespace kezo::world_test
