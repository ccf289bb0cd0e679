// The fighters' bodies in their templates come from the humanoid model: the bone hierarchy under
// each template's "Model" (between the "// <humanoid NAME>" and "// </humanoid>" lines) and the
// parts file assets/models/NAME.json. This test checks that the shipped files are what the
// humanoid model builds for each fighter's look; run it with KEZO_WRITE_FIGHTER_ASSETS=1 to
// write them instead (after a change to the skeleton, the parts or a look):
//
//   KEZO_WRITE_FIGHTER_ASSETS=1 build/tests/kezo_unit_tests --gtest_filter='PlayerCombatFighterAssets*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BodyAssetWriter.h"
#include "platform/anim/HumanoidModel.h"

namespace {

using namespace kezo::platform;

struct FighterLook {
    const char* name;
    HumanoidLook look;
};

HumanoidLook MaiLook() {
    HumanoidLook look;
    look.height = 0.96f;
    look.bulk = 0.88f;
    look.shoulders = 0.9f;
    look.skin = {0.96f, 0.8f, 0.68f};
    look.hair = {0.08f, 0.06f, 0.05f};
    look.top = {0.2f, 0.45f, 0.85f};
    look.bottoms = {0.12f, 0.12f, 0.14f};
    look.shoes = {0.85f, 0.85f, 0.85f};
    look.accent = {0.95f, 0.35f, 0.6f};
    look.bareArms = true;
    return look;
}

HumanoidLook KenjiLook() {
    HumanoidLook look;
    look.cap = true;
    return look;
}

HumanoidLook TaroLook() {
    HumanoidLook look;
    look.height = 1.08f;
    look.bulk = 1.25f;
    look.shoulders = 1.15f;
    look.headSize = 1.04f;
    look.skin = {0.72f, 0.52f, 0.4f};
    look.hair = {0.05f, 0.05f, 0.05f};
    look.top = {0.95f, 0.62f, 0.12f};
    look.bottoms = {0.08f, 0.08f, 0.1f};
    look.gloves = {0.85f, 0.15f, 0.12f};
    look.shoes = {0.3f, 0.18f, 0.1f};
    look.accent = {0.08f, 0.08f, 0.1f};
    look.bareArms = true;
    return look;
}

HumanoidLook YumiLook() {
    HumanoidLook look;
    look.height = 0.98f;
    look.bulk = 0.92f;
    look.skin = {0.93f, 0.76f, 0.62f};
    look.hair = {0.5f, 0.12f, 0.1f};
    look.top = {0.15f, 0.6f, 0.35f};
    look.bottoms = {0.9f, 0.88f, 0.8f};
    look.gloves = {0.15f, 0.15f, 0.15f};
    look.shoes = {0.15f, 0.6f, 0.35f};
    look.accent = {0.95f, 0.85f, 0.2f};
    look.backPiece = true;
    return look;
}

const std::vector<FighterLook>& Fighters() {
    static const std::vector<FighterLook> fighters = {{"Fighter1", KenjiLook()},
                                                      {"Fighter2", MaiLook()},
                                                      {"Fighter3", TaroLook()},
                                                      {"Fighter4", YumiLook()}};
    return fighters;
}

TEST(PlayerCombatFighterAssets, ShippedBodiesAreWhatTheHumanoidModelBuilds) {
    const bool write = std::getenv("KEZO_WRITE_FIGHTER_ASSETS") != nullptr;
    const std::string assets = std::string(KEZO_SOURCE_DIR) + "/assets/";
    for (const FighterLook& f : Fighters()) {
        SCOPED_TRACE(f.name);
        const kezo::testing::HumanoidBodyAsset body{
            .name = f.name,
            .look = f.look,
            .meshName = f.name,
            .modelSubject = f.name,
            .modelWriter = "tests/unit/player/PlayerFighterAssetsTest.cpp from the fighter's look",
            .modelPath = assets + "models/" + f.name + ".json",
            .templatePath = assets + "templates/Player/" + f.name + ".json"};
        ASSERT_NO_FATAL_FAILURE(kezo::testing::CheckHumanoidBody(body, write));
    }
}

}  // namespace
