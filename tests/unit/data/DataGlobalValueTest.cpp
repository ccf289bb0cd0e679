/*
 * Checks the saved values behind GLOBAL_VALUE: called without an argument an accessor reads,
 * called with one it writes. The values live in the preference store that comes with a running
 * engine, so an engine has to exist before an accessor is used. Reading the same keys directly
 * through kp::Prefs shows what is really stored, and a second engine over the same directory shows
 * that it lasts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/store/PersistentStore.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// Each test gets its own engine and store in a scratch data directory.
struct DataGlobalValue : ::testing::Test {
    kezo::testing::TestEngine engine;
};

TEST_F(DataGlobalValue, EmptyStoreReadsTheDefaults) {
    // Makes sure a store is attached, so that the defaults below come from an empty store and not
    // from the lack of one.
    ASSERT_NE(kp::Prefs::Attached(), nullptr);
    EXPECT_EQ(GLOBAL_VALUE::levelReach(), 1);
    EXPECT_EQ(GLOBAL_VALUE::currentLevel(), 1);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Music(), 0.5f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Voice(), 1.0f);
    EXPECT_EQ(GLOBAL_VALUE::RewardChoose(), 0);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 0);
    EXPECT_EQ(GLOBAL_VALUE::currentCharName_shop(), "");
    EXPECT_FALSE(GLOBAL_VALUE::isBought("Fighter1"));
    EXPECT_EQ(GLOBAL_VALUE::DiamondReward, 10);
}

TEST_F(DataGlobalValue, WritesGoToTheStoredKeysUnchecked) {
    GLOBAL_VALUE::levelReach(7);
    GLOBAL_VALUE::currentLevel(31);  // beyond any job's last level: stored as written
    GLOBAL_VALUE::Volume_Music(0.25f);
    GLOBAL_VALUE::Volume_Voice(1.5f);
    GLOBAL_VALUE::RewardChoose(2);
    GLOBAL_VALUE::Diamond(-5);
    GLOBAL_VALUE::currentCharName_shop("btnFighter3");

    // The raw keys are checked apart from the accessors, as a round trip alone would still pass if
    // a key were renamed, and values saved under the old key would then be lost. Key and accessor
    // can differ: Volume_Music is kept as "volumeMusic".
    EXPECT_EQ(kp::Prefs::GetInt("levelReach"), 7);
    EXPECT_EQ(kp::Prefs::GetInt("currentLevel"), 31);
    EXPECT_FLOAT_EQ(kp::Prefs::GetFloat("volumeMusic"), 0.25f);
    EXPECT_FLOAT_EQ(kp::Prefs::GetFloat("volumeVoice"), 1.5f);
    EXPECT_EQ(kp::Prefs::GetInt("RewardChoose"), 2);
    EXPECT_EQ(kp::Prefs::GetInt("Diamond"), -5);
    EXPECT_EQ(kp::Prefs::GetString("currentCharName_shop"), "btnFighter3");

    EXPECT_EQ(GLOBAL_VALUE::levelReach(), 7);
    EXPECT_EQ(GLOBAL_VALUE::currentLevel(), 31);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Music(), 0.25f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Voice(), 1.5f);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), -5);
    EXPECT_EQ(GLOBAL_VALUE::currentCharName_shop(), "btnFighter3");
}

TEST_F(DataGlobalValue, BoughtKeysAreBoughtFollowedByTheName) {
    GLOBAL_VALUE::Bought("Fighter1");
    EXPECT_EQ(kp::Prefs::GetInt("boughtFighter1"), 1);
    EXPECT_TRUE(GLOBAL_VALUE::isBought("Fighter1"));

    struct Case {
        const char* item;
        int stored;  // < 0: leave the key absent
        bool bought;
    };
    const Case cases[] = {
        {"Fighter2", -1, false},  // never bought
        {"fighter1", -1, false},  // names are case-sensitive
        {"Fighter", -1, false},   // a prefix of a bought name
        {"Fighter3", 2, false},   // only exactly 1 counts
        {"Fighter4", 0, false},  {"Fighter5", 1, true},
    };
    // These rows run with Fighter1 already bought, which gives the near misses "fighter1" and
    // "Fighter" something to be confused with.
    for (const Case& c : cases) {
        if (c.stored >= 0) kp::Prefs::SetInt(std::string("bought") + c.item, c.stored);
        EXPECT_EQ(GLOBAL_VALUE::isBought(c.item), c.bought) << c.item;
    }
}

TEST(DataGlobalValueStore, ValuesOutliveTheEngine) {
    kezo::testing::TempDir data;
    kp::EngineConfig config;
    config.dataDir = data.str();
    {
        // The inner scope ends the first engine before the second opens the same directory, so the
        // values must have been saved by then.
        kp::Engine engine(config);
        GLOBAL_VALUE::levelReach(4);
        GLOBAL_VALUE::Bought("Fighter2");
    }
    kp::Engine engine(config);
    EXPECT_EQ(GLOBAL_VALUE::levelReach(), 4);
    EXPECT_TRUE(GLOBAL_VALUE::isBought("Fighter2"));
    // This was not written by the first engine, so it still reads as its default.
    EXPECT_EQ(GLOBAL_VALUE::currentLevel(), 1);
}

}  // namespace
