/*
 * Checks LayerMatrix, which maps layer names to indices 0 to 31 and records which pairs of layers
 * collide. One test loads the shipped asset and reads it back by name, index and mask. The others
 * feed it broken or absent input and check that a single error is logged and that the matrix keeps
 * the state it had before.
 */
#include "platform/physics/LayerMatrix.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

// Built from the source directory, so the test does not depend on the directory it is started in.
const std::string kAsset = std::string(KEZO_SOURCE_DIR) + "/assets/physics/layers.json";

// Turns log echo off while a test runs, since several tests cause errors on purpose, and back on
// afterwards.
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
    // An index without a name gives an empty text, and an unknown name gives -1.
    EXPECT_EQ(m.LayerToName(3), "");
    EXPECT_EQ(m.NameToLayer("Nope"), -1);
    // The unknown name adds no bit: the result is 256 + 1024 = 1280.
    EXPECT_EQ(m.GetMask({"Enemy", "DestroyableObject", "Nope"}), (1u << 8) | (1u << 10));
    EXPECT_FALSE(m.Collides(8, 8));
    // Asked in both orders, because a pair must give the same answer either way round.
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
    // Each message names the place in the document: ignore[0][1] is the second name of the first
    // pair. The index 32 is the first one past the valid range.
    const Case cases[] = {
        {"{", "broken.json: invalid JSON: "},
        {"[]", "broken.json: expected an object, found array"},
        {R"({"layers": {"0": "Default"}, "colours": 1})", "broken.json: colours: unknown member"},
        {R"({"ignore": []})", "broken.json: layers: missing"},
        {R"({"layers": {"32": "Far"}})", "broken.json: layers.32: '32' is not a layer index from 0 to 31"},
        {R"({"layers": {"x": "Far"}})", "broken.json: layers.x: 'x' is not a layer index"},
        {R"({"layers": {"3": 7}})", "broken.json: layers.3: expected a text, found number"},
        {R"({"layers": {"3": "A", "4": "A"}})", "broken.json: layers.4: name 'A' is also layer 3"},
        {R"({"layers": {"3": "A"}, "ignore": [["A", "B"]]})", "broken.json: ignore[0][1]: unknown layer 'B'"},
        {R"({"layers": {"3": "A"}, "ignore": [["A"]]})",
         "broken.json: ignore[0]: expected a list of 2, found a list of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LayerMatrix m = LayerMatrix::Defaults();
        // A change made by hand before loading, so that a document which resets or partly fills
        // the matrix would be noticed.
        m.SetCollides(9, 11, false);
        LogCapture log;
        EXPECT_FALSE(m.LoadText(c.text, "broken.json"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(log.Contains(std::string("Physics layers: ") + c.message)) << log.Lines()[0].text;
        EXPECT_EQ(m.NameToLayer("Player"), 9);
        EXPECT_FALSE(m.Collides(9, 11));
        // Defaults lets layer 8 collide with itself, while the shipped asset does not, so this
        // also tells the two sources apart.
        EXPECT_TRUE(m.Collides(8, 8));
    }
}

TEST_F(PhysicsLayerMatrixTest, MissingFileIsReported) {
    LayerMatrix m = LayerMatrix::Defaults();
    LogCapture log;
    EXPECT_FALSE(m.LoadFile("/nonexistent/layers.json"));
    EXPECT_EQ(log.Count("Physics layers: /nonexistent/layers.json: does not exist"), 1);
    // The defaults survive a failed load.
    EXPECT_EQ(m.NameToLayer("Enemy"), 8);
}

}  // namespace
}  // namespace kezo::platform
