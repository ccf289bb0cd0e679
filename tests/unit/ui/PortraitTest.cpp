// Portraits drawn from the fighters' own models: one per shipped fighter, each its own, a
// silhouette for a locked fighter, and the roster button's portrait following its lock.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/FighterPortrait.h"
#include "ui/UICharSelectionPortrait.h"
#include "ui/UIFighterPortrait.h"

using namespace kezo::platform;
using KEZO::DrawFighterPortrait;
using KEZO::PortraitLook;

namespace {

// The part after the slash, such as Fighter3, is the name that the portrait reports and the
// purchase is stored under. A new fighter is covered by the first test only once it is listed
// here.
const char* const kFighters[] = {"Player/Fighter1", "Player/Fighter2", "Player/Fighter3", "Player/Fighter4"};

struct Portraits : ::testing::Test {
    kezo::testing::TestEngine engine;
    // The echo setting outlives a single test, so TearDown turns it back on for whatever runs next
    // in the same process.
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }

    // Distinct colours among the opaque pixels inside the disc's rim.
    static std::set<uint32_t> FigureColours(const Texture& t) {
        std::set<uint32_t> colours;
        // The width serves for both directions and as the row length, so the texture must be
        // square.
        const int n = t.width();
        // With 96 pixels, x and y run from 24 to 71. The corners of that square lie about 34
        // pixels from the centre, inside the disc's radius of 48, so the clear area around the
        // disc is never counted.
        for (int y = n / 4; y < n * 3 / 4; ++y)
            for (int x = n / 4; x < n * 3 / 4; ++x) {
                const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * n + x) * 4];
                // Red, green and blue are packed into one number so that the set can compare them;
                // the fourth byte, alpha, is left out.
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        return colours;
    }
};

TEST_F(Portraits, EveryShippedFighterHasItsOwnPortraitFromItsModel) {
    std::vector<std::vector<uint8_t>> drawn;
    for (const char* name : kFighters) {
        GameObject* fighter = Resources::LoadTemplate(name);
        ASSERT_NE(fighter, nullptr) << name;
        std::string error;
        PortraitLook look;
        look.size = 96;
        std::shared_ptr<Texture> portrait = DrawFighterPortrait(fighter, look, &error);
        ASSERT_NE(portrait, nullptr) << name << ": " << error;
        EXPECT_EQ(portrait->width(), 96);
        EXPECT_EQ(portrait->height(), 96);
        // Round: the corners are clear, the middle is drawn.
        EXPECT_EQ(portrait->pixels()[3], 0) << name;
        EXPECT_EQ(portrait->pixels()[(48 * 96 + 48) * 4 + 3], 255) << name;
        // Shaded model colours, not a flat stand-in.
        EXPECT_GT(FigureColours(*portrait).size(), 40u) << name;
        drawn.push_back(portrait->pixels());
    }
    // The inner loop starts at i + 1, so no portrait is compared with itself and the four fighters
    // give six pairs.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << kFighters[i] << " and " << kFighters[j] << " look alike";
}

TEST_F(Portraits, ALockedFighterIsASilhouetteOfItsOwnShape) {
    GameObject* fighter = Resources::LoadTemplate("Player/Fighter2");
    ASSERT_NE(fighter, nullptr);
    PortraitLook look;
    look.size = 96;
    look.silhouette = true;
    std::shared_ptr<Texture> shadow = DrawFighterPortrait(fighter, look);
    // Only this flag changes between the two drawings, so any difference in colours comes from it.
    look.silhouette = false;
    std::shared_ptr<Texture> open = DrawFighterPortrait(fighter, look);
    ASSERT_TRUE(shadow && open);
    // The figure is one flat colour, where the open portrait shows the model's colours.
    int flat = 0;
    for (size_t i = 0; i < shadow->pixels().size(); i += 4) {
        const uint8_t* p = &shadow->pixels()[i];
        // The comparison adds 1 or 0. Each channel may be off by up to 2, so red passes from 16 to
        // 20.
        flat += std::abs(p[0] - 18) < 3 && std::abs(p[1] - 20) < 3 && std::abs(p[2] - 28) < 3;
    }
    // 96 * 96 / 10 is 921 in whole numbers, so more than a tenth of the texture has to be the flat
    // colour.
    EXPECT_GT(flat, 96 * 96 / 10);
    EXPECT_LT(FigureColours(*shadow).size(), FigureColours(*open).size() / 4);
}

TEST_F(Portraits, AnObjectWithoutAModelGetsNoPortraitAndSaysWhy) {
    GameObject* box = GameObject::Create("Crate");
    // The answer is the same whether or not drawing is asked for: a missing model is reported even
    // when the result would have been left blank.
    for (bool draw : {true, false}) {
        PortraitLook look;
        look.draw = draw;
        // A fresh string for each pass, so the message of the first cannot satisfy the check in
        // the second.
        std::string error;
        EXPECT_EQ(DrawFighterPortrait(box, look, &error), nullptr) << draw;
        EXPECT_EQ(error, "'Crate' has no articulated model to draw a portrait from");
        EXPECT_EQ(DrawFighterPortrait(nullptr, look, &error), nullptr);
    }
}

TEST_F(Portraits, UndrawnThePortraitIsAClearTextureOfItsSizeAndName) {
    GameObject* fighter = Resources::LoadTemplate("Player/Fighter1");
    ASSERT_NE(fighter, nullptr);
    PortraitLook look;
    look.size = 96;
    look.silhouette = true;
    // `silhouette` stays set for both calls, so the names are compared between portraits of the
    // same look.
    look.draw = false;
    std::shared_ptr<Texture> blank = DrawFighterPortrait(fighter, look);
    look.draw = true;
    std::shared_ptr<Texture> drawn = DrawFighterPortrait(fighter, look);
    ASSERT_TRUE(blank && drawn);
    EXPECT_EQ(blank->name(), drawn->name());
    EXPECT_EQ(blank->width(), 96);
    EXPECT_EQ(blank->height(), 96);
    EXPECT_EQ(blank->wrap(), drawn->wrap());
    EXPECT_EQ(blank->pixels(), std::vector<uint8_t>(96 * 96 * 4, 0));
}

TEST_F(Portraits, TheRosterButtonShowsTheSilhouetteUntilTheFighterIsUnlocked) {
    GameObject* button = GameObject::Create("btnChar0");
    // The button stays inactive until its fields and those of the portrait below it are filled, so
    // neither runs half wired.
    button->SetActive(false);
    auto* slot = button->AddComponent<KEZO::UICharSelectionPortrait>();
    slot->PlayerPrefab = Resources::LoadTemplate("Player/Fighter3");
    slot->Textname = GameObject::Create("Name")->AddComponent<Text>();
    slot->Textname->text = "Taro";
    slot->myShopCost = 300;
    GameObject* picture = GameObject::Create("Portrait");
    picture->transform()->SetParent(button->transform(), false);
    auto* image = picture->AddComponent<Image>();
    GameObject* pawn = GameObject::Create("Figure");
    pawn->transform()->SetParent(picture->transform(), false);
    auto* portrait = picture->AddComponent<KEZO::UIFighterPortrait>();
    portrait->rosterButton = slot;
    portrait->pawn = pawn;
    portrait->lockedName = GameObject::Create("LockedName")->AddComponent<Text>();
    button->SetActive(true);
    slot->ShowLock();
    engine->Step();
    engine->Step();

    EXPECT_TRUE(portrait->Locked());
    EXPECT_EQ(portrait->drawnFighter(), "Fighter3");
    EXPECT_TRUE(portrait->drawnLocked());
    ASSERT_TRUE(image->overrideSprite);
    const Texture& shown = *image->overrideSprite->texture();
    // This is the alpha of the middle pixel, which the first test finds opaque in a portrait that
    // was drawn.
    EXPECT_EQ(
        shown.pixels()[(static_cast<size_t>(shown.height() / 2) * shown.width() + shown.width() / 2) * 4 + 3],
        0)
        << "nothing is seen in a run without a screen: the portrait is left clear";
    EXPECT_FALSE(pawn->activeSelf());
    EXPECT_TRUE(portrait->lockedName->gameObject()->activeSelf());
    EXPECT_EQ(portrait->lockedName->text, "Taro");
    // Holding the pointer keeps the locked texture alive, so a new texture cannot take over its
    // address and the inequality below means what it says.
    const std::shared_ptr<Texture> lockedPicture = image->overrideSprite->texture();

    slot->Unclock_me();
    // The portrait is not told of the unlock by this test; it has caught up with its button after
    // one frame.
    engine->Step();
    EXPECT_FALSE(portrait->drawnLocked());
    EXPECT_NE(image->overrideSprite->texture(), lockedPicture);
    EXPECT_FALSE(portrait->lockedName->gameObject()->activeSelf());
    EXPECT_TRUE(KEZO::GLOBAL_VALUE::isBought("Fighter3"));
}

}  // namespace
