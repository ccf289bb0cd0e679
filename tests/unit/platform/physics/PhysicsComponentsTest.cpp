/*
 * Runs a test engine on a temporary asset directory and checks colliders, rigidbodies and the
 * Physics queries together. SetUp writes the scenes and the shipped layer file, Load brings in a
 * scene, and Frames advances the simulation, 60 frames being one second. Tests then compare
 * transforms, velocities, trigger counts and query results. Data flows both ways: the simulation
 * moves the transforms, while transform writes made by a test reach the queries at the next sync.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace kezo::platform {
namespace {

// Counts the trigger contacts its object hears.
class PhysicsTriggerProbe : public Component {
    KEZO_COMPONENT(PhysicsTriggerProbe)
  public:
    int enters = 0, stays = 0, exits = 0;
    std::string other;
    void OnTriggerEnter(Collider& c) override {
        ++enters;
        // Keeps the name of the last object that entered; the tests read it after a single
        // contact.
        other = c.gameObject()->name();
    }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider&) override { ++exits; }
};
KEZO_REGISTER(PhysicsTriggerProbe) {}

// The fixture copies the real asset, so layer names and ignored pairs in these tests are the
// shipped ones.
std::string ShippedLayers() {
    std::ifstream in(std::string(KEZO_SOURCE_DIR) + "/assets/physics/layers.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A floor (top at y = 0), a fighter with a body and capsule standing above it, and a trigger
// zone to the right.
constexpr const char* kArena = R"({"objects": [
    {"name": "Floor", "layer": "Environment", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [40, 1, 10]}]},
    {"name": "Fighter", "tag": "Player", "layer": "Player", "position": [0, 2, 0],
     "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "Rigidbody", "mass": 2, "constraints": "FreezeRotation"},
        {"type": "PhysicsTriggerProbe"}]},
    {"name": "Zone", "layer": "Default", "position": [5, 1, 0],
     "components": [{"type": "BoxCollider", "size": [1, 2, 2], "isTrigger": true},
                    {"type": "PhysicsTriggerProbe", "enabled": false}]}
]})";

// The engine works on files in assets, so it is declared after that directory and destroyed before
// it. Objects found through Fighter and Body belong to the engine's current scene and must not be
// used after it is replaced.
struct PhysicsComponentsTest : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;

    void SetUp() override {
        Log::SetEcho(false);
        assets.Write("build.json", R"({"scenes": ["scenes/Arena.json", "scenes/Broken.json"]})");
        assets.Write("physics/layers.json", ShippedLayers());
        assets.Write("scenes/Arena.json", kArena);
        assets.Write("scenes/Broken.json", R"({"objects": [{"name": "Bad", "components": [
            {"type": "Rigidbody", "constraints": ["FreezeRotationX", "FreezeSideways"]}]}]})");
        // Created last, when the build list, layers and scenes are already on disk.
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false);
    }
    void TearDown() override {
        // Destroyed while echo is still off, which keeps its shutdown messages quiet too.
        engine.reset();
        Log::SetEcho(true);
    }

    void Load(const std::string& scene) {
        SceneManager::LoadScene(scene);
        // Runs one frame so that the scene's objects exist when Load returns.
        Frames(1);
    }
    void Frames(int n) { engine->engine->RunFrames(n); }
    GameObject* Fighter() { return FindObject("Fighter"); }
    // Dereferences the fighter without a check, so a scene that contains one must be loaded first.
    Rigidbody* Body() { return Fighter()->GetComponent<Rigidbody>(); }
};

TEST_F(PhysicsComponentsTest, SceneFieldsBuildABodyThatFallsAndRestsOnTheFloor) {
    Load("Arena");
    Rigidbody* body = Body();
    auto* capsule = Fighter()->GetComponent<CapsuleCollider>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(body->mass, 2.0f);
    EXPECT_EQ(body->constraints, kFreezeRotation);
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    // The collider came before the rigidbody in the file and still rides on it.
    EXPECT_EQ(capsule->attachedRigidbody(), body);
    EXPECT_EQ(FindObject("Floor")->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);

    // A fall of 2 units takes about 0.64 s, which leaves more than a second to come to rest.
    Frames(120);  // 2 s
    // The object's origin is at its feet: the capsule's centre is 0.9 up and half its height is
    // 0.9, so resting on the floor means y = 0.
    EXPECT_NEAR(Fighter()->transform()->position().y, 0.0f, 0.02f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 0.05f);
    // Compared exactly: with rotation frozen, the landing must not turn the body at all.
    EXPECT_EQ(Fighter()->transform()->rotation(), IdentityQuat());
    Bounds b = capsule->bounds();
    EXPECT_NEAR(b.center.y, 0.9f, 0.02f);
    // Extents are half sizes: 1.8 / 2 = 0.9 upwards and the radius 0.4 sideways.
    EXPECT_NEAR(b.extents.y, 0.9f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 0.4f, 1e-5f);
}

TEST_F(PhysicsComponentsTest, BrokenConstraintNamesTheFieldAndTheValue) {
    LogCapture log;
    // The first constraint in this scene's list is valid and the second is not, so the message has
    // to name the bad entry.
    Load("Broken");
    EXPECT_TRUE(log.Contains("constraints")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_TRUE(log.Contains("unknown constraint 'FreezeSideways'"));
}

TEST_F(PhysicsComponentsTest, TriggerContactsReachEveryComponentOfBothObjects) {
    Load("Arena");
    Rigidbody* body = Body();
    auto* fighterProbe = Fighter()->GetComponent<PhysicsTriggerProbe>();
    auto* zoneProbe = FindObject("Zone")->GetComponent<PhysicsTriggerProbe>();
    Frames(60);  // land first
    body->useGravity = false;
    int stepsInside = 0;
    for (int frame = 0; frame < 240; ++frame) {
        Vec3 v = body->velocity();
        // Set anew each frame to hold the speed. In 240 frames the fighter covers about 2.5 * 4 =
        // 10 units. The zone spans x = 4.5 to 5.5 and the capsule has radius 0.4, so they touch
        // from about 4.1 to 5.9, roughly 43 frames.
        body->SetVelocity({2.5f, 0, v.z});  // crosses the zone at x = 5
        Frames(1);
        // Counts the frames between enter and exit, which shows that the two did not arrive
        // together.
        if (fighterProbe->enters == 1 && fighterProbe->exits == 0) ++stepsInside;
    }
    EXPECT_GT(Fighter()->transform()->position().x, 7.0f);
    for (PhysicsTriggerProbe* probe : {fighterProbe, zoneProbe}) {
        EXPECT_EQ(probe->enters, 1);
        EXPECT_EQ(probe->exits, 1);
        EXPECT_GT(probe->stays, 10);
    }
    EXPECT_EQ(fighterProbe->other, "Zone");
    EXPECT_EQ(zoneProbe->other, "Fighter");  // delivered to the disabled probe as well
    // Both sides of a contact hear the same number of stays.
    EXPECT_EQ(fighterProbe->stays, zoneProbe->stays);
    EXPECT_GT(stepsInside, 0);
}

TEST_F(PhysicsComponentsTest, TransformWritesMoveBodiesAndStaticCollidersAtTheNextSync) {
    Load("Arena");
    Frames(60);
    Fighter()->transform()->SetPosition({-10, 0, 0});
    GameObject* floor = FindObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 30});
    const LayerMask player = Layers::GetMask({"Player"});
    const LayerMask environment = Layers::GetMask({"Environment"});
    // Queries see the poses of the last sync until the next one.
    EXPECT_TRUE(Physics::CheckSphere({0, 1, 0}, 0.1f, player));
    // The transform already says x = -10, but the collider has not moved yet.
    EXPECT_FALSE(Physics::CheckSphere({-10, 1, 0}, 0.1f, player));
    // Pushes both writes at once: the fighter's, which has a body, and the floor's, which is
    // static.
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::CheckSphere({0, 1, 0}, 0.1f, player));
    EXPECT_TRUE(Physics::CheckSphere({-10, 1, 0}, 0.1f, player));
    EXPECT_FALSE(Physics::CheckBox({0, -0.5f, 0}, {1, 0.1f, 1}, IdentityQuat(), environment));
    EXPECT_TRUE(Physics::CheckBox({0, -0.5f, 30}, {1, 0.1f, 1}, IdentityQuat(), environment));
    // With the floor gone from under it, the fighter falls.
    Frames(30);
    // Half a second of free fall is about 1.2 units, well past the limit of 0.5.
    EXPECT_LT(Fighter()->transform()->position().y, -0.5f);
}

TEST_F(PhysicsComponentsTest, KinematicFieldAndMovesTakeEffect) {
    Load("Arena");
    Rigidbody* body = Body();
    // A plain field: writing it changes nothing in the simulation until the body next applies it.
    body->isKinematic = true;
    body->SetVelocity({0, 5, 0});  // applies the field first, so this is ignored
    Frames(30);
    // Exact equality, since neither gravity nor the ignored velocity may move a kinematic body.
    EXPECT_EQ(Fighter()->transform()->position(), Vec3(0, 2, 0));
    body->MovePosition({1, 2, 0});
    Frames(2);
    EXPECT_NEAR(Fighter()->transform()->position().x, 1.0f, 1e-5f);
    body->isKinematic = false;
    // VelocityChange leaves mass out of it: a value of 1 gives a speed of 1, although the body has
    // mass 2.
    body->AddForce({0, 0, 1}, ForceMode::VelocityChange);
    Frames(2);
    EXPECT_NEAR(body->velocity().z, 1.0f, 1e-4f);
    // Gravity acts again as soon as the body is no longer kinematic.
    EXPECT_LT(Fighter()->transform()->position().y, 2.0f);
}

TEST_F(PhysicsComponentsTest, OverlapDropsAnObjectThatLeftTheMaskLayerAtOnce) {
    Load("Arena");
    Frames(60);
    const LayerMask player = Layers::GetMask({"Player"});
    const LayerMask fallback = Layers::GetMask({"Default"});
    auto* capsule = Fighter()->GetComponent<CapsuleCollider>();
    ASSERT_EQ(Physics::OverlapBox({0, 1, 0}, {1, 1, 1}, IdentityQuat(), player),
              std::vector<Collider*>{capsule});
    // No sync follows. Unlike a change of position, a change of layer must show in the very next
    // query.
    Fighter()->SetLayer(Layers::Default);
    EXPECT_TRUE(Physics::OverlapBox({0, 1, 0}, {1, 1, 1}, IdentityQuat(), player).empty());
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10, player));
    // The capsule is still there, but now answers to the mask of its new layer.
    EXPECT_EQ(Physics::OverlapBox({0, 1, 0}, {1, 1, 1}, IdentityQuat(), fallback),
              std::vector<Collider*>{capsule});
    // The zone is a trigger: only seen when asked.
    EXPECT_TRUE(Physics::OverlapSphere({5, 1, 0}, 0.2f).empty());
    auto found = Physics::OverlapSphere({5, 1, 0}, 0.2f, kAllLayersMask, QueryTriggers::Collide);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->gameObject()->name(), "Zone");
}

TEST_F(PhysicsComponentsTest, RaycastReportsTheColliderItsTransformAndBody) {
    Load("Arena");
    Frames(60);
    RaycastHit hit;
    // Called without a distance or mask, so the defaults must reach the capsule from 10 units up.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, Fighter()->GetComponent<CapsuleCollider>());
    EXPECT_EQ(hit.transform(), Fighter()->transform());
    EXPECT_EQ(hit.rigidbody(), Body());
    // The fighter stands at y = 0, so the ray meets the top of the capsule at its full height of
    // 1.8.
    EXPECT_NEAR(hit.point.y, 1.8f, 0.03f);
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit, 20, Layers::GetMask({"Environment"})));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Floor");
    // From y = 10 to the floor's top at y = 0; x = 3 is clear of the fighter.
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    EXPECT_EQ(hit.rigidbody(), nullptr);
    // The floor is 40 wide around x = 0 and so ends at x = 20.
    EXPECT_FALSE(Physics::Raycast({30, 10, 0}, {0, -1, 0}, 20));  // past the floor's end
}

TEST_F(PhysicsComponentsTest, CollidersOutliveTheirBodyAsStaticOnesAndCopiesGetTheirOwn) {
    Load("Arena");
    Frames(60);
    GameObject* copy = Instantiate(Fighter(), Vec3(-5, 3, 0), IdentityQuat());
    ASSERT_NE(copy, nullptr);
    Rigidbody* copyBody = copy->GetComponent<Rigidbody>();
    ASSERT_NE(copyBody, nullptr);
    // The copy must have a body of its own in the simulation; a shared one would move both
    // fighters.
    EXPECT_NE(copyBody->handle(), Body()->handle());
    Frames(60);
    EXPECT_NEAR(copy->transform()->position().y, 0.0f, 0.02f);
    EXPECT_NEAR(copy->transform()->position().x, -5.0f, 1e-3f);

    auto* capsule = copy->GetComponent<CapsuleCollider>();
    copy->transform()->SetPosition({-5, 3, 0});
    // Disabling the body leaves the collider enabled, which then has to stand on its own at the
    // position just written.
    copyBody->SetEnabled(false);
    Physics::SyncTransforms();
    EXPECT_EQ(capsule->attachedRigidbody(), nullptr);
    Frames(30);
    EXPECT_EQ(copy->transform()->position(), Vec3(-5, 3, 0));  // static now: it stays
    // The capsule now spans y = 3 to 4.8, so a sphere at y = 4 finds it: still solid, though no
    // longer moving.
    EXPECT_TRUE(Physics::CheckSphere({-5, 4, 0}, 0.1f, Layers::GetMask({"Player"})));
    copyBody->SetEnabled(true);
    // Enabling attaches the collider again at once, without a sync.
    EXPECT_EQ(capsule->attachedRigidbody(), copyBody);
    Frames(30);
    // From y = 3, half a second of fall ends near 1.8.
    EXPECT_LT(copy->transform()->position().y, 2.0f);
}

TEST_F(PhysicsComponentsTest, GravityAndLayerMatrixComeFromTheFacadeAndTheAsset) {
    Load("Arena");
    EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::Enemy, Layers::Player));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(Layers::Player, Layers::Environment));
    // Changes the running matrix on top of what the asset loaded, and the fighter, still in the
    // air, then misses the floor.
    Physics::IgnoreLayerCollision(Layers::Player, Layers::Environment);
    Frames(60);
    // One second of free fall is about 4.9 units, from y = 2 to roughly -2.9; on the floor it
    // would have stopped at 0.
    EXPECT_LT(Fighter()->transform()->position().y, -1.0f);  // falls through the floor
    Physics::SetGravity({0, 0, 0});
    Vec3 v = Body()->velocity();
    Frames(10);
    // Exact equality: without gravity or contacts nothing may change the velocity, not even
    // slightly.
    EXPECT_EQ(Body()->velocity(), v);
}

// Plays the same scripted inputs twice, each time in a new engine, and compares the end states bit
// by bit. Anything that varies between runs, such as the order in which bodies are handled, can
// show up here.
TEST_F(PhysicsComponentsTest, IdenticalFrameRunsEndBitIdentical) {
    auto run = [this] {
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false);
        Load("Arena");
        Instantiate(Fighter(), Vec3(-3, 4, 0.3f), IdentityQuat());
        for (int frame = 0; frame < 150; ++frame) {
            Rigidbody* body = Body();
            Vec3 v = body->velocity();
            // Repeats every 40 frames: 20 frames at 3 to the right, then 20 at 2 to the left. The
            // vertical speed is passed through, so falling and the impulse below are kept.
            body->SetVelocity({frame % 40 < 20 ? 3.0f : -2.0f, v.y, 0.5f});
            // An impulse is divided by mass: 6 / 2 adds 3 to the upward speed.
            if (frame == 70) body->AddForce({0, 6, 0}, ForceMode::Impulse);
            Frames(1);
        }
        std::vector<Vec3> out;
        // The values are stored in the order the search returns the bodies, so that order has to
        // repeat as well.
        for (Rigidbody* b : FindObjectsOfType<Rigidbody>()) {
            out.push_back(b->transform()->position());
            out.push_back(b->velocity());
        }
        return out;
    };
    std::vector<Vec3> first = run();
    std::vector<Vec3> second = run();
    // Two bodies, the fighter and its copy, with a position and a velocity each. This also rules
    // out comparing two empty lists.
    ASSERT_EQ(first.size(), 4u);
    // Stricter than comparing floats with ==, which treats 0.0 and -0.0 as equal.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec3)), 0);
}

}  // namespace
}  // namespace kezo::platform
