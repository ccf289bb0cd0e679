/*
 * Drops one body at a time into a trigger volume and checks whether it is destroyed or the scene
 * is loaded again. Each case loads the pit scene, sets the two restart flags, switches off the
 * other bodies and lets physics run. A counter on the scene-loaded event tells the two outcomes
 * apart.
 */
#include "WorldFixture.h"
#include "platform/core/Scene.h"
#include "world/KillBox.h"

namespace kezo::world_test {
namespace {

// Three bodies above a kill volume: the fighter, an enemy and a plain crate.
constexpr const char* kPit = R"({"objects": [
    {"name": "Pit", "position": [0, -5, 0],
     "components": [{"type": "BoxCollider", "size": [30, 2, 10], "isTrigger": true}, {"type": "KillBox"}]},
    {"name": "Hero", "tag": "Player", "layer": "Player", "position": [-4, 0, 0],
     "components": [{"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}, {"type": "Rigidbody"}]},
    {"name": "Goon", "tag": "Enemy", "layer": "Enemy", "position": [0, 0, 0],
     "components": [{"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}, {"type": "Rigidbody"}]},
    {"name": "Box", "position": [4, 0, 0],
     "children": [{"name": "Shell", "components": [{"type": "BoxCollider"}]}],
     "components": [{"type": "Rigidbody"}]}
]})";

struct FallCase {
    bool restartOnPlayer, restartOnEnemy;
    const char* falling;  // the only body left active
    bool restarts;
};

class KillBoxFall : public WorldFixture, public ::testing::WithParamInterface<FallCase> {
  public:
    void WriteAssets() override { assets.Write("scenes/Pit.json", kPit); }
};

TEST_P(KillBoxFall, DestroysWhateverFallsInAndRestartsWhenAsked) {
    const FallCase& c = GetParam();
    kp::SceneManager::LoadScene("Pit");
    Frames(1);
    int loads = 0;
    // Added after the first load, so only a restart is counted. The lambda refers to the local
    // counter, so it has to be removed before the test returns.
    kp::SceneManager::sceneLoaded().Add(this,
                                        [&](const kp::SceneInfo& scene) { loads += scene.name == "Pit"; });
    auto* killBox = kp::FindObject("Pit")->GetComponent<KEZO::KillBox>();
    killBox->RestartOnPlayerKill = c.restartOnPlayer;
    killBox->RestartOnEnemyKill = c.restartOnEnemy;
    for (const char* name : {"Hero", "Goon", "Box"})
        if (std::string(name) != c.falling) kp::FindObject(name)->SetActive(false);

    Frames(90);  // about 4 units of fall
    kp::SceneManager::sceneLoaded().Remove(this);
    if (c.restarts) {
        // The fallen body is not looked up here, because the reload builds it anew from the JSON.
        EXPECT_EQ(loads, 1);
    } else {
        EXPECT_EQ(loads, 0);
        EXPECT_EQ(kp::FindObject(c.falling), nullptr) << c.falling << " was not destroyed";
        // When another body is the one falling, the crate is only switched off, so this holds
        // there because the lookup passes over inactive objects.
        EXPECT_EQ(kp::FindObject("Shell"), nullptr) << "nor any part of it";
    }
}

// The last case has both flags on: the crate carries neither tag, so it is destroyed without a
// restart.
INSTANTIATE_TEST_SUITE_P(KillBox, KillBoxFall,
                         ::testing::Values(FallCase{false, false, "Hero", false},  // the fighter just goes
                                           FallCase{true, false, "Hero", true},
                                           FallCase{false, true, "Goon", true},
                                           FallCase{true, false, "Goon", false},
                                           FallCase{true, true, "Box", false}));  // by its child's collider

}  // namespace
}  // namespace kezo::world_test
