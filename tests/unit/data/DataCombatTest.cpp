/*
 * Pins down the numbers and lookups that combat rests on. The path under test runs from a facing
 * and an attack record to a box (MakeHitBox), from that box to the colliders it touches
 * (QueryHitBox), and from an object to the component that takes the damage (FindDamagable). Easing
 * curves, enum values, layer names and the loading of authored states and attacks are checked
 * beside it. Tests that create game objects or load assets build an engine first, while the purely
 * numeric ones run without it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "data/CombatGeometry.h"
#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "data/MathUtilities.h"
#include "data/UnitState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// The function pointer lets one loop run the three curves. The name is carried along because a
// pointer would tell nothing in a failure message.
struct EaseCase {
    float (*fn)(float, float, float);
    const char* name;
    float start, end, value, expected;
};

TEST(DataMath, EasingValuesAndClamping) {
    // The expected values are start + (end - start) * factor. The factor is sin(v * pi/2) for
    // Sinerp, 1 - cos(v * pi/2) for Coserp and v * v * (3 - 2v) for CoSinLerp. Sinerp from 2 to 4
    // at 0.5 gives 2 + 2 * 0.7071 = 3.4142, and CoSinLerp at 0.25 gives 0.0625 * 2.5 = 0.15625.
    // Rows with start above end check that clamping copes with a falling range.
    const EaseCase cases[] = {
        {&MathUtilities::Sinerp, "Sinerp", 0, 1, 1, 1.0f},
        {&MathUtilities::Sinerp, "Sinerp", 0, 1, 0.5f, 0.70710677f},
        {&MathUtilities::Sinerp, "Sinerp", 0, 1, 0, 0.0f},
        {&MathUtilities::Sinerp, "Sinerp", 2, 4, 0.5f, 3.4142137f},
        {&MathUtilities::Sinerp, "Sinerp", 0, 1, -0.5f, 0.0f},  // sine factor negative: clamped
        {&MathUtilities::Sinerp, "Sinerp", 0, 1, 3.0f, 0.0f},   // sin(1.5 pi) = -1: clamped
        {&MathUtilities::Coserp, "Coserp", 0, 1, 0.5f, 0.29289323f},
        {&MathUtilities::Coserp, "Coserp", 0, 1, 1, 1.0f},
        {&MathUtilities::Coserp, "Coserp", 10, 0, 0, 10.0f},
        {&MathUtilities::Coserp, "Coserp", 0, 1, 2.0f, 1.0f},  // 1 - cos(pi) = 2: clamped
        {&MathUtilities::CoSinLerp, "CoSinLerp", 0, 1, 0.5f, 0.5f},
        {&MathUtilities::CoSinLerp, "CoSinLerp", 0, 1, 0.25f, 0.15625f},
        {&MathUtilities::CoSinLerp, "CoSinLerp", 0, 1, 2.0f, 0.0f},   // 4 * (3 - 4) = -4: clamped
        {&MathUtilities::CoSinLerp, "CoSinLerp", 0, 1, -1.0f, 1.0f},  // 1 * 5 = 5: clamped
        {&MathUtilities::CoSinLerp, "CoSinLerp", 3, -3, 0.5f, 0.0f},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.start) + ", " + std::to_string(c.end) +
                     ", " + std::to_string(c.value) + ")");
        // An absolute tolerance, since several results are 0 and rounding there can leave a tiny
        // difference that a relative comparison would reject.
        EXPECT_NEAR(c.fn(c.start, c.end, c.value), c.expected, 1e-5f);
    }
}

TEST(DataMath, EasingStaysBetweenStartAndEnd) {
    for (auto fn : {&MathUtilities::Sinerp, &MathUtilities::Coserp, &MathUtilities::CoSinLerp}) {
        // The sweep goes well outside 0 to 1 on both sides, where the raw curves overshoot. The
        // step 0.125 is exact in binary, so v does not drift and the last pass really is 3.0.
        for (float v = -3.0f; v <= 3.0f; v += 0.125f) {
            float r = fn(-2.0f, 5.0f, v);
            EXPECT_GE(r, -2.0f) << v;
            EXPECT_LE(r, 5.0f) << v;
        }
    }
}

// targetX is measured from a unit standing at the origin, so its sign is the side the target is
// on.
struct FacingCase {
    float targetX;
    DIRECTION direction;
    bool inFront;
};

TEST(DataCombat, FacingTestAlongX) {
    // Left faces towards positive x and Right towards negative x, which is easy to get backwards.
    // A target at the same x as the unit is in front for neither, and in the Up and Down rows the
    // answer is false.
    const FacingCase cases[] = {
        {1, DIRECTION::Left, true},   {-1, DIRECTION::Left, false}, {1, DIRECTION::Right, false},
        {-1, DIRECTION::Right, true}, {0, DIRECTION::Left, false},  {0, DIRECTION::Right, false},
        {1, DIRECTION::Up, false},    {-1, DIRECTION::Down, false},
    };
    kezo::testing::TestEngine engine{"", false};
    kp::GameObject* target = kp::GameObject::Create("Target");
    const kp::Vec3 unit(0, 0, 0);
    for (const FacingCase& c : cases) {
        SCOPED_TRACE("target x " + std::to_string(c.targetX) + " facing " + kp::EnumName(c.direction));
        // Height and depth play no part in the test.
        target->transform()->SetPosition(kp::Vec3(c.targetX, 3, -2));
        EXPECT_EQ(IsFacingPoint(unit, c.direction, target->transform()->position()), c.inFront);
        EXPECT_EQ(IsFacingTarget(unit, c.direction, target), c.inFront);
    }
    // A missing target counts as not in front, so a caller gets false for null whichever way the
    // unit faces.
    EXPECT_FALSE(IsFacingTarget(unit, DIRECTION::Left, nullptr));
    EXPECT_FALSE(IsFacingTarget(unit, DIRECTION::Right, nullptr));
}

TEST(DataCombat, DamageObjectFromDamageAndInflictor) {
    kezo::testing::TestEngine engine{"", false};
    kp::GameObject* attacker = kp::GameObject::Create("Attacker");
    // This constructor takes just the damage and its source; the checks below show what the
    // remaining members start as.
    DamageObject d(7, attacker);
    EXPECT_EQ(d.damage, 7);
    EXPECT_EQ(d.inflictor.get(), attacker);
    EXPECT_FLOAT_EQ(d.duration, 1.0f);
    EXPECT_FLOAT_EQ(d.comboResetTime, 0.5f);
    EXPECT_EQ(d.animTrigger, "");
    EXPECT_EQ(d.hitSFX, "");
    EXPECT_FALSE(d.knockDown || d.slowMotionEffect || d.DefenceOverride || d.isGroundAttack);

    // With the default size, distance and height and a depth of 0, the box shrinks to a point at
    // the attacker's position. Facing then makes no difference to the centre.
    HitBox box = MakeHitBox(kp::Vec3(4, 1, 2), DIRECTION::Left, d, 0);
    EXPECT_EQ(box.center, kp::Vec3(4, 1, 2));
    EXPECT_EQ(box.halfExtents, kp::Vec3(0));
}

TEST(DataCombat, HitBoxFollowsFacing) {
    DamageObject attack;
    attack.CollSize = 1.5f;
    attack.collDistance = 0.8f;
    attack.collHeight = 1.2f;
    struct Case {
        DIRECTION direction;
        kp::Vec3 center;
    };
    // The distance is added along the facing and the height straight up. For Left the centre is x
    // 10 + 0.8 = 10.8 and y 0.5 + 1.2 = 1.7; for Right x is 10 - 0.8 = 9.2. Depth stays at the
    // attacker's z.
    const kp::Vec3 attacker(10, 0.5f, -3);
    for (const Case& c :
         {Case{DIRECTION::Left, {10.8f, 1.7f, -3}}, Case{DIRECTION::Right, {9.2f, 1.7f, -3}}}) {
        SCOPED_TRACE(kp::EnumName(c.direction));
        HitBox box = MakeHitBox(attacker, c.direction, attack, 2.0f);
        EXPECT_NEAR(box.center.x, c.center.x, 1e-5f);
        EXPECT_NEAR(box.center.y, c.center.y, 1e-5f);
        EXPECT_NEAR(box.center.z, c.center.z, 1e-5f);
        // CollSize 1.5 sets both width and height, halved to 0.75, while the depth argument 2 is
        // halved to 1 along z. These halves are exact in binary, so no tolerance is needed.
        EXPECT_EQ(box.halfExtents, kp::Vec3(0.75f, 0.75f, 1.0f));
    }
}

TEST(DataCombat, HitBoxQueryFindsCollidersInFrontOnTheHitLayers) {
    kezo::testing::TestEngine engine{"", false};
    // Places a named cube collider with sides of 0.5 on the given layer.
    auto place = [](const char* name, kp::Vec3 position, int layer) {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->SetLayer(layer);
        g->transform()->SetPosition(position);
        g->AddComponent<kp::BoxCollider>()->size = kp::Vec3(0.5f);
        return g;
    };
    // The Left attack further down has its centre at (1, 1, 0) and spans x 0.5 to 1.5, y 0.5 to
    // 1.5 and z -1 to 1. Front and Crate lie inside. Deep begins at z 1.75 and High at y 2.75, so
    // both stay out although their layer matches.
    kp::GameObject* front = place("Front", {1, 1, 0}, kp::Layers::Enemy);
    kp::GameObject* behind = place("Behind", {-1, 1, 0}, kp::Layers::Enemy);
    kp::GameObject* crate = place("Crate", {1.2f, 1, 0.5f}, kp::Layers::DestroyableObject);
    place("Deep", {1, 1, 2}, kp::Layers::Enemy);  // outside the depth band
    place("High", {1, 3, 0}, kp::Layers::Enemy);  // above the box
    // No frame runs in this test, so the transforms are synced by hand before the queries look at
    // the colliders.
    kp::Physics::SyncTransforms();

    DamageObject attack;
    attack.CollSize = 1;
    attack.collDistance = 1;
    attack.collHeight = 1;
    const kp::LayerMask enemies = kp::Layers::GetMask({LayerName::Enemy});
    const kp::LayerMask both = kp::Layers::GetMask({LayerName::Enemy, LayerName::DestroyableObject});
    // Turns the colliders found into their objects so they can be compared with what place
    // returned. The order is kept, so the expected lists check it as well.
    auto objects = [](const std::vector<kp::Collider*>& found) {
        std::vector<kp::GameObject*> out;
        for (kp::Collider* c : found)
            out.push_back(c->gameObject());
        return out;
    };
    const kp::Vec3 attacker(0, 0, 0);
    // Crate stands inside this box too, but its layer is not in the mask; it appears once the mask
    // covers both layers.
    EXPECT_EQ(objects(QueryHitBox(attacker, DIRECTION::Left, attack, 2.0f, enemies)),
              std::vector<kp::GameObject*>{front});
    EXPECT_EQ(objects(QueryHitBox(attacker, DIRECTION::Right, attack, 2.0f, enemies)),
              std::vector<kp::GameObject*>{behind});
    EXPECT_EQ(objects(QueryHitBox(attacker, DIRECTION::Left, attack, 2.0f, both)),
              (std::vector<kp::GameObject*>{front, crate}));
    // A zero-size attack still touches what contains its centre, nothing else.
    EXPECT_EQ(objects(QueryHitBox(attacker + kp::Vec3(1, 1, 0), DIRECTION::Left, DamageObject(1, nullptr),
                                  0.0f, both)),
              std::vector<kp::GameObject*>{front});
}

// A component that is also a damage receiver. It adds up what it is given, so a test can tell that
// a hit arrived and how large it was.
class DataTestReceiver : public kp::Component, public IDamagable {
    KEZO_COMPONENT(DataTestReceiver)
  public:
    int taken = 0;
    void Hit(DamageObject& d) override { taken += d.damage; }
};
KEZO_REGISTER(DataTestReceiver) {}

TEST(DataCombat, FindDamagableAsksTheObjectsComponents) {
    kezo::testing::TestEngine engine{"", false};
    kp::GameObject* plain = kp::GameObject::Create("Plain");
    // Both objects carry a UnitState, and on Target it was added before the receiver. The lookup
    // must therefore pass over components that take no damage rather than stop at the first one.
    plain->AddComponent<UnitState>();
    kp::GameObject* target = kp::GameObject::Create("Target");
    target->AddComponent<UnitState>();
    auto* receiver = target->AddComponent<DataTestReceiver>();

    EXPECT_EQ(FindDamagable(nullptr), nullptr);
    EXPECT_EQ(FindDamagable(plain), nullptr);
    IDamagable* found = FindDamagable(target);
    // The component is cast to the interface before comparing, because the interface is its second
    // base and may lie at another address within the same object.
    ASSERT_EQ(found, static_cast<IDamagable*>(receiver));
    DamageObject d(3, plain);
    found->Hit(d);
    EXPECT_EQ(receiver->taken, 3);
}

TEST(DataCombat, UnitStateDefaultsAndSetState) {
    kezo::testing::TestEngine engine{"", false};
    auto* state = kp::GameObject::Create("Fighter")->AddComponent<UnitState>();
    EXPECT_EQ(state->currentState, UNITSTATE::IDLE);
    state->SetState(UNITSTATE::PK_BePICKUP);
    EXPECT_EQ(state->currentState, UNITSTATE::PK_BePICKUP);
}

// Fixes enumerators by number as well as by name. Inserting one ahead of a checked entry without
// giving it an explicit value would shift that entry and fail here.
TEST(DataCombat, EnumValuesAndNames) {
    EXPECT_EQ(static_cast<int>(UNITSTATE::PK_BePICKUP_GoExit), 25);
    EXPECT_EQ(static_cast<int>(UNITSTATE::USEWEAPON), 19);
    EXPECT_EQ(static_cast<int>(INPUTACTION::PK_THROW), 7);
    EXPECT_EQ(FacingFactor(DIRECTION::Right), -1.0f);
    EXPECT_EQ(FacingFactor(DIRECTION::Left), 1.0f);
    EXPECT_EQ(static_cast<int>(DIRECTION::Down), -2);
    EXPECT_EQ(static_cast<int>(ENEMYTACTIC::STANDSTILL), 4);
    EXPECT_EQ(kp::EnumName(UNITSTATE::KNOCKDOWNGROUNDED), "KNOCKDOWNGROUNDED");
    EXPECT_EQ(kp::EnumName(RANGE::FARRANGE), "FARRANGE");
    EXPECT_EQ(kp::EnumName(DEGENERATETYPE::DEGENERATEONHIT), "DEGENERATEONHIT");
    EXPECT_EQ(kp::EnumName(DIRECTION::Right), "Right");
}

TEST(DataCombat, LayerNamesMatchTheEngineTable) {
    // The enemy layer is known both by name and by a constant index, and the two have to agree.
    EXPECT_EQ(kp::Layers::NameToLayer(LayerName::Enemy), EnemyLayerIndex);
    for (std::string_view name :
         {LayerName::Player, LayerName::DestroyableObject, LayerName::Environment, LayerName::Default})
        EXPECT_GE(kp::Layers::NameToLayer(name), 0) << name;
}

// A fighter template authored with a damage record and a state written by name.
TEST(DataCombat, TemplatesReadStatesByNameAndDamageRecords) {
    kezo::testing::TempDir assets;
    assets.Write("templates/Unit.json", R"({"name": "Unit", "components": [
        {"type": "UnitState", "currentState": "KNOCKDOWN"}]})");
    assets.Write("data/Attack.json", R"({"animTrigger": "Punch1", "damage": 3, "CollSize": 1.0,
        "collDistance": 0.5, "collHeight": 1.0, "knockDown": true})");
    // The inflictor belongs to a running fight: it exists on the record, but a file may not set
    // it. Naming it is refused like any unknown member.
    assets.Write("data/BadAttack.json", R"({"damage": 1, "inflictor": "Model"})");
    // Built after the directory and the files, and destroyed before the directory because locals
    // go in reverse order.
    kezo::testing::TestEngine engine{assets.str(), false};
    kp::GameObject* unit = kp::Resources::LoadTemplate("Unit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetComponent<UnitState>()->currentState, UNITSTATE::KNOCKDOWN);

    auto attack = kp::Resources::LoadAsset<DamageObject>("Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->animTrigger, "Punch1");
    EXPECT_EQ(attack->damage, 3);
    EXPECT_TRUE(attack->knockDown);
    // The file gives no duration, so the record's default remains.
    EXPECT_FLOAT_EQ(attack->duration, 1.0f);

    std::string error;
    // With an error string passed in, the caller gets the reason directly and the test needs no
    // log capture.
    EXPECT_EQ(kp::Resources::LoadAsset<DamageObject>("BadAttack", &error), nullptr);
    EXPECT_NE(error.find("inflictor: unknown member"), std::string::npos) << error;
}

}  // namespace
