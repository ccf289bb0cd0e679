#include "platform/physics/LayerMatrix.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

const std::string kAsset = std::string(KEZO_SOURCE_DIR) + "/assets/physics/layers.json";

struct PhysicsLayerMatrixTest : ::testing::Test {
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }
};

TEST_F(PhysicsLayerMatrixTest, ShippedAssetNamesTheEngineLayers) {
    LayerMatrix m;
    ASSERT_TRUE(m.LoadFile(kAsset));
    const std::pair<int, const char*> expected[] = {
        {0, "Default"},      {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"},
        {5, "UI"},           {8, "Enemy"},         {9, "Player"},         {10, "DestroyableObject"},
        {11, "Environment"}, {12, "DeadGround"},
    };
    for (const auto& [index, name] : expected) {
        EXPECT_EQ(m.NameToLayer(name), index) << name;
        EXPECT_EQ(m.LayerToName(index), name);
    }
    EXPECT_EQ(m.LayerToName(3), "");
    EXPECT_EQ(m.NameToLayer("Nope"), -1);
    EXPECT_EQ(m.GetMask({"Enemy", "DestroyableObject", "Nope"}), (1u << 8) | (1u << 10));
    EXPECT_FALSE(m.Collides(8, 8));
    EXPECT_FALSE(m.Collides(8, 9));
    EXPECT_FALSE(m.Collides(9, 8));
    EXPECT_TRUE(m.Collides(9, 11));
    EXPECT_TRUE(m.Collides(8, 11));
    EXPECT_EQ(m.CollisionMask(8) & ((1u << 8) | (1u << 9)), 0u);
}

TEST_F(PhysicsLayerMatrixTest, BrokenDocumentsAreReportedAndChangeNothing) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"layers": {"0": "Default"}, "colours": 1})", "unknown member \"colours\""},
        {R"({"ignore": []})", "missing member \"layers\""},
        {R"({"layers": {"32": "Far"}})", "key \"32\" is not a layer index"},
        {R"({"layers": {"x": "Far"}})", "key \"x\" is not a layer index"},
        {R"({"layers": {"3": 7}})", "\"layers\".3 must be a string"},
        {R"({"layers": {"3": "A", "4": "A"}})", "name \"A\" is used by layers 3 and 4"},
        {R"({"layers": {"3": "A"}, "ignore": [["A", "B"]]})", "\"ignore\"[0]: unknown layer \"B\""},
        {R"({"layers": {"3": "A"}, "ignore": [["A"]]})", "\"ignore\"[0] must be a pair of layer names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LayerMatrix m = LayerMatrix::Defaults();
        m.SetCollides(9, 11, false);
        LogCapture log;
        EXPECT_FALSE(m.LoadText(c.text, "broken.json"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(log.Contains("broken.json")) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains(c.message)) << log.Lines()[0].text;
        EXPECT_EQ(m.NameToLayer("Player"), 9);
        EXPECT_FALSE(m.Collides(9, 11));
        EXPECT_TRUE(m.Collides(8, 8));
    }
}

TEST_F(PhysicsLayerMatrixTest, MissingFileIsReported) {
    LayerMatrix m = LayerMatrix::Defaults();
    LogCapture log;
    EXPECT_FALSE(m.LoadFile("/nonexistent/layers.json"));
    EXPECT_EQ(log.Count("Physics layers: cannot open /nonexistent/layers.json"), 1);
    EXPECT_EQ(m.NameToLayer("Enemy"), 8);
}

}  // namespace
}  // namespace kezo::platform
