// A weapon lying in the level tells the fighter when it comes near and leaves, and the pick-up
// button takes it into the fighter's hand.
#include "ui/UIManager.h"
#include "unit/player/PlayerFixture.h"
#include "world/WeaponPickup.h"

namespace kezo::player_test {
namespace {

using WeaponPickupArena = PlayerFixture;

// Counts the range messages a fighter gets.
class WeaponPickupListener : public kp::Component {
    KEZO_COMPONENT(WeaponPickupListener)
  public:
    int inRange = 0, outOfRange = 0;
    void ItemInRange(kp::GameObject*) { ++inRange; }
    void ItemOutOfRange(kp::GameObject*) { ++outOfRange; }
};
// The pickup's messages reach the listener through these names, so they must stay equal to the
// ones it sends.
KEZO_REGISTER(WeaponPickupListener) {
    t.Method("ItemInRange", &WeaponPickupListener::ItemInRange);
    t.Method("ItemOutOfRange", &WeaponPickupListener::ItemOutOfRange);
}

// Lays a bat at the given place. The hand prefab may be null when a test only walks past; a test
// that picks the bat up needs a real one, since the fighter holds a copy of it.
KEZO::WeaponPickup* Bat(kp::Vec3 at, kp::GameObject* hand) {
    kp::GameObject* g = kp::GameObject::Create("BatPickup");
    g->transform()->SetPosition(at);
    auto* pickup = g->AddComponent<KEZO::WeaponPickup>();
    pickup->weapon.weaponName = "Bat";
    pickup->weapon.playerHandPrefab = hand;
    pickup->weapon.timesToUse = 3;
    pickup->weapon.damageObject.animTrigger = "WeaponAttack";
    return pickup;
}

TEST_F(WeaponPickupArena, WalkingInAndOutOfRangeSendsOneMessageEach) {
    kp::GameObject* fighter = Make("Fighter", {5, 0, 0});
    fighter->SetTag("Player");
    auto* listener = fighter->AddComponent<WeaponPickupListener>();
    Bat({0, 0, 0}, nullptr);
    // Lets the pickup see the fighter out of range first; the table below expects no message from
    // that.
    Frames(2);
    // The numbers are running totals. Moving from 0.5 to 0.2 and 1.0 stays in range and adds
    // nothing, 1.5 leaves once, 3.0 is silent, and 0.9 enters a second time. The edge of the range
    // thus lies between 1.0 and 1.5.
    struct Step {
        float x;
        int in, out;
    } steps[] = {{0.5f, 1, 0}, {0.2f, 1, 0}, {1.0f, 1, 0}, {1.5f, 1, 1}, {3.0f, 1, 1}, {0.9f, 2, 1}};
    for (const Step& s : steps) {
        fighter->transform()->SetPosition({s.x, 0, 0});
        Frames(1);
        EXPECT_EQ(listener->inRange, s.in) << "at " << s.x;
        EXPECT_EQ(listener->outOfRange, s.out) << "at " << s.x;
    }
}

TEST_F(WeaponPickupArena, ThePickUpButtonPutsTheWeaponInTheFightersHand) {
    kp::GameObject* canvas = Make("UI");
    // Kept inactive while the buttons are assigned, so that the manager finds them set when the
    // canvas is switched on.
    canvas->SetActive(false);
    auto* ui = canvas->AddComponent<KEZO::UIManager>();
    ui->btnPickUp = Make("btnPickUp");
    ui->btnThrow = Make("btnThrow");
    canvas->SetActive(true);
    Floor();
    SpawnFighter();
    EXPECT_FALSE(ui->isBtnPickup_Showed);
    kp::GameObject* hand = Make("BatHand");
    // Held as a Ref because the pickup is destroyed when taken, and the test checks for that
    // below.
    kp::Ref<kp::GameObject> pickup = Bat({-0.5f, 0, 0}, hand)->gameObject();
    Frames(2);
    EXPECT_TRUE(combat->isItem_inRange);
    EXPECT_EQ(combat->itemInRange.get(), pickup.get());
    EXPECT_TRUE(ui->isBtnPickup_Showed) << "the pick-up button lights up";

    RunUntil(1.0);
    Press(INPUTACTION::PK_PICKUP);
    EXPECT_EQ(State(), UNITSTATE::PICKUPITEM);
    // The button went down at 1.0, so 1.15 and 1.25 lie on either side of the moment the weapon
    // changes hands.
    RunUntil(1.15);
    EXPECT_FALSE(combat->currentWeapon) << "taken 0.2 s into the pick-up";
    RunUntil(1.25);
    ASSERT_TRUE(combat->currentWeapon);
    EXPECT_EQ(combat->currentWeapon->weaponName, "Bat");
    EXPECT_EQ(combat->currentWeapon->damageObject.inflictor.get(), player);
    kp::GameObject* held = combat->currentWeapon->playerHandPrefab.get();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, hand) << "the hand holds a copy";
    EXPECT_EQ(held->transform()->parent(), combat->weaponBone.get());
    EXPECT_FALSE(combat->isItem_inRange);
    EXPECT_FALSE(pickup) << "the pickup is gone";
    RunUntil(1.35);
    EXPECT_EQ(State(), UNITSTATE::IDLE);
    EXPECT_FALSE(ui->isBtnPickup_Showed) << "nothing left in reach";
    // The same button that starts a bare-handed punch now has to start a weapon attack, which
    // shows that the bat is really in use.
    Press(INPUTACTION::PUNCH);
    EXPECT_EQ(State(), UNITSTATE::USEWEAPON);
}

}  // namespace
}  // namespace kezo::player_test
