// Cost of our physics layer over Bullet used directly, on a level-sized scene: 20 walking capsule
// bodies on a floor among 40 static boxes. Each PhysicsWorld case has a twin that drives the same
// scene straight through Bullet; compare the medians. The Components and Facade cases add the
// game-object glue (transform sync and write-back, collider lookup) on top.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace kezo::platform;

// Builds one walking scene three ways, through PhysicsWorld, through plain Bullet and through
// game-object components, then times a physics step and a batch of box overlaps on each. The
// position and speed helpers are shared, so the scenes stay comparable as long as sizes, friction
// and settling steps are changed in all of them together. Each scene settles for 50 steps in its
// constructor and keeps a step counter that decides which way the units walk. A separate benchmark
// times downward rays under a crowd.
constexpr int kUnits = 20;
constexpr int kBoxes = 40;
// Queries per timed iteration, so a result of 500 microseconds means 0.5 microseconds per query.
constexpr int kQueries = 1000;
constexpr float kStep = 0.02f;
// Layer numbers, used as bit positions in query masks: enemy and player together give 256 + 512 =
// 768.
constexpr int kPlayer = 9;
constexpr int kEnemy = 8;
constexpr int kEnvironment = 11;

// Two rows beside the walking lane, at z = 3 for odd and z = -3 for even boxes, with x from -40 to
// 38. A height of 0.5 rests a unit cube on the floor, whose top is at y = 0.
glm::vec3 BoxPosition(int i) {
    return {-40.0f + 2.0f * i, 0.5f, (i % 2) ? 3.0f : -3.0f};
}
// The point at a unit's feet, not its centre; x runs from -38 to 38 in steps of 4.
glm::vec3 UnitPosition(int i) {
    return {-38.0f + 4.0f * i, 0.0f, 0.0f};
}
// Each unit walks back and forth along X.
float WalkSpeed(int step, int unit) {
    // Integer division holds a direction for 50 steps, which is 1 s and 2 units of distance.
    // Adding the unit index sends neighbours opposite ways: at first units 1 and 2, at x -34 and
    // -30, both head for -32, so the scene has bodies meeting each other as well as resting on the
    // floor.
    return ((step / 50 + unit) % 2) ? 2.0f : -2.0f;
}
glm::vec3 QueryCentre(int q) {
    // Aims at a unit's starting place, shifted by -0.8, 0 or 0.8 in x, at the height of a
    // capsule's middle. Since 20 and 3 share no factor, the pattern repeats after 60 queries; q =
    // 2 gives unit 2 at x = -30 + 0.8 = -29.2.
    return UnitPosition(q % kUnits) + glm::vec3(0.8f * ((q % 3) - 1), 1.0f, 0.0f);
}
// Half extents, so the query box measures 1 by 1 by 0.6.
const glm::vec3 kQueryHalf(0.5f, 0.5f, 0.3f);

struct OurScene {
    PhysicsWorld world;
    std::vector<BodyHandle> units;
    int step = 0;

    OurScene() {
        ColliderDef floor;
        floor.size = {100, 1, 20};
        floor.position = {0, -0.5f, 0};
        floor.layer = kEnvironment;
        world.CreateCollider(floor);
        for (int i = 0; i < kBoxes; ++i) {
            ColliderDef box;
            // The size is left at ColliderDef's default, so a change to that default would part
            // this scene from the Bullet one, whose boxes have half extents of 0.5.
            box.position = BoxPosition(i);
            box.layer = kEnvironment;
            world.CreateCollider(box);
        }
        for (int i = 0; i < kUnits; ++i) {
            BodyDef def;
            def.position = UnitPosition(i);
            // Keeps the capsules upright; the Bullet scene does the same with a zero angular
            // factor.
            def.constraints = kFreezeRotation;
            BodyHandle body = world.CreateBody(def);
            ColliderDef capsule;
            capsule.shape = ShapeType::Capsule;
            capsule.radius = 0.5f;
            capsule.height = 2.0f;
            capsule.center = {0, 1, 0};
            capsule.layer = i % 2 ? kEnemy : kPlayer;
            world.CreateCollider(capsule, body);
            units.push_back(body);
        }
        // One second of simulation, a full walking leg, so timing begins after the bodies have
        // settled on the floor.
        for (int i = 0; i < 50; ++i)
            Step();
    }

    void Step() {
        for (int i = 0; i < kUnits; ++i) {
            glm::vec3 v = world.GetVelocity(units[i]);
            // Overwrites the horizontal velocity on each step, since contacts change it, but
            // passes the vertical part through so that gravity and the floor still act.
            world.SetVelocity(units[i], {WalkSpeed(step, i), v.y, 0.0f});
        }
        world.Step(kStep);
        ++step;
    }
};

// Member order matters: the dispatcher takes the configuration, and the world takes pointers to
// the four members before it, so they must be built first and destroyed after it.
struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(50, 0.5f, 10)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    // Bullet's capsule height leaves out the round ends: 1.0 plus twice the radius of 0.5 makes
    // the same total of 2.0 as in OurScene.
    btCapsuleShape capsuleShape{0.5f, 1.0f};
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> units;
    int step = 0;

    BulletScene() {
        // Spares Bullet from refreshing the bounds of inactive objects, such as the floor and
        // boxes, on each step.
        world.setForceUpdateAllAabbs(false);
        auto addStatic = [this](btCollisionShape* shape, const glm::vec3& p) {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape);
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            object->setFriction(0.6f);
            // Filters static objects out of each other's way, so the boxes resting on the floor
            // create no collision pairs with it.
            world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            statics.push_back(std::move(object));
        };
        addStatic(&floorShape, {0, -0.5f, 0});
        for (int i = 0; i < kBoxes; ++i)
            addStatic(&boxShape, BoxPosition(i));
        for (int i = 0; i < kUnits; ++i) {
            btVector3 inertia;
            capsuleShape.calculateLocalInertia(1.0f, inertia);
            // No motion state is given, so the start transform must be set in the info below.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &capsuleShape, inertia);
            // A Bullet body's origin is the middle of its capsule, so the feet position is raised
            // by half the height.
            glm::vec3 p = UnitPosition(i) + glm::vec3(0, 1, 0);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            info.m_friction = 0.6f;
            auto body = std::make_unique<btRigidBody>(info);
            body->setAngularFactor(btVector3(0, 0, 0));
            world.addRigidBody(body.get());
            units.push_back(std::move(body));
        }
        for (int i = 0; i < 50; ++i)
            Step();
    }

    // The lists are declared after the world and so are destroyed before it. Taking the objects
    // out here keeps the world from reaching freed objects in its own destructor.
    ~BulletScene() {
        for (auto& u : units)
            world.removeRigidBody(u.get());
        for (auto& s : statics)
            world.removeCollisionObject(s.get());
    }

    void Step() {
        for (int i = 0; i < kUnits; ++i) {
            btVector3 v = units[i]->getLinearVelocity();
            units[i]->setLinearVelocity(btVector3(WalkSpeed(step, i), v.y(), 0));
            // Setting a velocity does not wake a sleeping body in Bullet, and sleeping bodies
            // would make the step look cheaper.
            units[i]->activate();
        }
        // Zero substeps makes Bullet advance once by exactly the time given, with no accumulator,
        // so each call does one step of work.
        world.stepSimulation(kStep, 0, kStep);
        ++step;
    }
};

// The same scene as game objects with Rigidbody and collider components, stepped by the physics
// system (sync, step, write-back, triggers) and queried through the Physics facade.
struct ComponentScene {
    std::unique_ptr<Engine> engine;
    PhysicsSystem* system = nullptr;
    std::vector<Rigidbody*> units;
    int step = 0;

    ComponentScene() {
        Log::SetEcho(false);
        EngineConfig config;
        config.openStore = false;
        // The engine has to exist before the physics system is installed in it and the game
        // objects are created.
        engine = std::make_unique<Engine>(config);
        system = PhysicsSystem::Install(*engine);
        auto addBox = [](const glm::vec3& position, const glm::vec3& size) {
            GameObject* g = GameObject::Create("Box");
            g->SetLayer(kEnvironment);
            g->transform()->SetPosition(position);
            g->AddComponent<BoxCollider>()->size = size;
            g->SetActive(false);  // fields first, then the world objects
            g->SetActive(true);
        };
        addBox({0, -0.5f, 0}, {100, 1, 20});
        for (int i = 0; i < kBoxes; ++i)
            addBox(BoxPosition(i), {1, 1, 1});
        for (int i = 0; i < kUnits; ++i) {
            GameObject* g = GameObject::Create("Unit");
            g->SetLayer(i % 2 ? kEnemy : kPlayer);
            g->transform()->SetPosition(UnitPosition(i));
            // Switched off while its components are added and filled in, as for the boxes, so that
            // activation sees the final constraints and capsule centre.
            g->SetActive(false);
            auto* body = g->AddComponent<Rigidbody>();
            body->constraints = kFreezeRotation;
            auto* capsule = g->AddComponent<CapsuleCollider>();
            capsule->center = {0, 1, 0};
            g->SetActive(true);
            units.push_back(body);
        }
        for (int i = 0; i < 50; ++i)
            Step();
    }
    ~ComponentScene() { Log::SetEcho(true); }

    void Step() {
        for (int i = 0; i < kUnits; ++i) {
            glm::vec3 v = units[i]->velocity();
            units[i]->SetVelocity({WalkSpeed(step, i), v.y, 0.0f});
        }
        // Steps the physics system alone, so the cost of the rest of an engine frame is left out.
        system->FixedStep(kStep);
        ++step;
    }
};

// Collects every object a query shape touches, as a caller of Bullet would.
struct Collect : btCollisionWorld::ContactResultCallback {
    std::vector<const btCollisionObject*>* out;
    const btCollisionObject* self;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // A positive distance is a gap: Bullet can report points that are near but not yet
        // touching.
        if (cp.getDistance() > 0) return 0;
        // The query object may arrive on either side of the pair, so the other side is the one to
        // keep.
        out->push_back(a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject());
        return 0;
    }
};

void BM_PhysicsStep_Ours(benchmark::State& state) {
    OurScene scene;
    for (auto _ : state)
        scene.Step();
}

void BM_PhysicsStep_Bullet(benchmark::State& state) {
    BulletScene scene;
    for (auto _ : state)
        scene.Step();
}

void BM_PhysicsOverlapBox1000_Ours(benchmark::State& state) {
    OurScene scene;
    const uint32_t mask = (1u << kEnemy) | (1u << kPlayer);
    size_t found = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            // The result vector is built inside the timed loop, and its cost counts. The Bullet
            // twin also makes a fresh vector for each query.
            std::vector<ColliderHandle> hits =
                scene.world.OverlapBox(QueryCentre(q), kQueryHalf, glm::quat(1, 0, 0, 0), mask);
            found += hits.size();
        }
    }
    benchmark::DoNotOptimize(found);
}

void BM_PhysicsOverlapBox1000_Bullet(benchmark::State& state) {
    BulletScene scene;
    btBoxShape shape(btVector3(kQueryHalf.x, kQueryHalf.y, kQueryHalf.z));
    size_t found = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            glm::vec3 c = QueryCentre(q);
            // This object is not added to the world; contactTest takes it from outside, and
            // cb.self lets the callback tell it from the bodies it hits.
            btCollisionObject query;
            query.setCollisionShape(&shape);
            query.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            std::vector<const btCollisionObject*> hits;
            Collect cb;
            cb.out = &hits;
            cb.self = &query;
            // Dynamic bodies only: the nearest Bullet has to a layer mask.
            cb.m_collisionFilterMask = btBroadphaseProxy::DefaultFilter;
            scene.world.contactTest(&query, cb);
            found += hits.size();
        }
    }
    benchmark::DoNotOptimize(found);
}

void BM_PhysicsStep_Components(benchmark::State& state) {
    ComponentScene scene;
    for (auto _ : state)
        scene.Step();
}

void BM_PhysicsOverlapBox1000_Facade(benchmark::State& state) {
    ComponentScene scene;
    const LayerMask mask{(1u << kEnemy) | (1u << kPlayer)};
    size_t found = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            found += Physics::OverlapBox(QueryCentre(q), kQueryHalf, IdentityQuat(), mask).size();
        }
    }
    benchmark::DoNotOptimize(found);
}

// The blob shadows' probe in a crowd: one ray straight down per unit against the floor's layer,
// with `range(0)` capsules on another layer standing close together over the floor. Arg 1 of the
// second range forces the broadphase walk instead of the direct scan of the floor's layer.
void BM_PhysicsCrowdGroundRays(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    PhysicsWorld world;
    // Settles which path the rays take before anything is created; 0 in the second range keeps the
    // fast path on.
    world.SetQueryFastPath(state.range(1) == 0);
    ColliderDef floor;
    floor.size = {80, 1, 8};
    floor.position = {0, -0.5f, 0};
    floor.layer = kEnvironment;
    world.CreateCollider(floor);
    std::vector<BodyHandle> crowd;
    for (int i = 0; i < units; ++i) {
        BodyDef def;
        // Rows of ten, 0.6 apart in x, which is twice the radius, so neighbours just touch. Unit
        // 37 stands at x = 4.2 - 3 = 1.2 and z = 2.4 - 2 = 0.4.
        def.position = {0.6f * static_cast<float>(i % 10) - 3.0f, 0.0f,
                        0.8f * static_cast<float>(i / 10) - 2.0f};
        def.constraints = kFreezeRotation;
        BodyHandle body = world.CreateBody(def);
        ColliderDef capsule;
        capsule.shape = ShapeType::Capsule;
        capsule.radius = 0.3f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        capsule.layer = kEnemy;
        world.CreateCollider(capsule, body);
        crowd.push_back(body);
    }
    for (int i = 0; i < 30; ++i)
        world.Step(kStep);
    float total = 0.0f;
    for (auto _ : state) {
        for (BodyHandle body : crowd) {
            // The ray starts 1.2 above the feet, inside the unit's own 1.8 tall capsule. The
            // floor's layer mask keeps that capsule and its neighbours from being the hit, so the
            // distance comes out near 1.2.
            std::optional<RayHit> hit = world.Raycast(world.GetPosition(body) + glm::vec3(0, 1.2f, 0),
                                                      glm::vec3(0, -1, 0), 10.0f, 1u << kEnvironment);
            if (hit) total += hit->distance;
        }
    }
    benchmark::DoNotOptimize(total);
}

// Nine repetitions reduced to aggregates, which gives the medians to compare between twins.
BENCHMARK(BM_PhysicsStep_Ours)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_Bullet)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsOverlapBox1000_Ours)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsOverlapBox1000_Bullet)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep_Components)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsOverlapBox1000_Facade)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// Runs four cases, 5 and 50 units with walk at 0 and at 1, so both the growth with the crowd and
// the gain of the fast path show.
BENCHMARK(BM_PhysicsCrowdGroundRays)
    ->ArgsProduct({{5, 50}, {0, 1}})
    ->ArgNames({"units", "walk"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
