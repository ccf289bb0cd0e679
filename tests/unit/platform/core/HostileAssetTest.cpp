// Asset files and names written to break the loader: deep nesting, names that climb out of the
// assets folder, a directory where a file should be. Each gets a clear error and changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;

namespace {

namespace fs = std::filesystem;

// A record with no fields: LoadAsset needs some record type, and the test that uses it expects the
// name to be refused.
struct Nothing {
    static void Reflect(RecordBuilder<Nothing>&) {}
};

// Puts depth copies of open before inner and as many copies of close after it, so Nested("[", "]",
// 2) gives "[[0]]" and a depth of 0 gives inner alone. A loop keeps the helper itself off the
// stack, however deep the text.
std::string Nested(const std::string& open, const std::string& close, int depth,
                   const std::string& inner = "0") {
    std::string text;
    // The exact final length: for "[", "]", 2 and "0" it is 2 * (1 + 1) + 1 = 5. depth must not be
    // negative, since it is converted to an unsigned size here.
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// An object entry with `levels` levels of children (1: no children).
std::string Chain(int levels, const std::string& leaf = R"({"name": "Leaf"})") {
    // Built in a loop: 50,000 levels of recursion would overflow a sanitizer build's stack.
    return Nested(R"({"name": "L", "children": [)", "]}", levels - 1, leaf);
}

// Gives each test an engine on fresh temporary assets with the scene Home already active. A test
// can then show that a refused load changed nothing by checking that Home is still the active
// scene.
struct HostileFixture : ::testing::Test {
    kezo::testing::TempDir assets;
    // Holds the files that climbing names point at. They really exist, so a refusal can't be
    // mistaken for a file that is missing.
    kezo::testing::TempDir outside;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    void SetUp() override {
        Log::SetEcho(false);
        assets.Write("scenes/Home.json", R"({"objects": [{"name": "Home"}]})");
        // Built here and not as a plain member because Home.json has to be on disk before it is
        // loaded. If the load below fails, gtest skips the test body but still runs TearDown.
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false);
        ASSERT_TRUE(engine->engine->scenes().LoadNow("Home"));
    }
    void TearDown() override { Log::SetEcho(true); }

    // `name`, as a path from `folder` of the assets to the file `file` outside them, without extension.
    std::string Climb(const std::string& folder, const std::string& file) {
        // For "scenes" and "evil.json" this gives something like "../../other/evil" when both
        // folders share a parent. The extension goes because scene and template names are written
        // without it, and generic_string keeps forward slashes on every platform.
        fs::path target = outside.path() / file;
        return fs::relative(target, assets.path() / folder).replace_extension().generic_string();
    }
};

}  // namespace

// Arrays and objects are each tried exactly at kMaxJsonDepth and one level past it, so an
// off-by-one in either direction fails. The scalar in the middle is not a level: 128 brackets
// around 0 still parse.
TEST(JsonDepth, NestingPastTheLimitIsRefusedWithoutCrashing) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {Nested("[", "]", kMaxJsonDepth), true},
        {Nested("[", "]", kMaxJsonDepth + 1), false},
        {Nested(R"({"a":)", "}", kMaxJsonDepth), true},
        {Nested(R"({"a":)", "}", kMaxJsonDepth + 1), false},
        // What overflowed the stack: arrays 100,000 deep, a 64 KiB remote body 32,000 deep.
        {Nested("[", "]", 100000), false},
        {Nested(R"({"x":)", "}", 32000), false},
    };
    for (const Case& c : cases) {
        // Traces the length, not the text: the longest case is 2 * 100000 + 1 = 200001 characters.
        SCOPED_TRACE(c.text.size());
        JsonDocument doc;
        std::string error;
        EXPECT_EQ(doc.Parse(c.text, &error), c.ok) << error;
        if (!c.ok) {
            // The number is written out here, while the cases above use kMaxJsonDepth, so the two
            // have to agree on 128.
            EXPECT_EQ(error, "nested deeper than 128 levels of arrays and objects");
        }
    }
    JsonDocument doc;
    std::string error;
    // 1e400 is past the largest double (about 1.8e308), so the parser itself refuses it. Large
    // values that still fit a double do parse, and are the subject of the next test.
    EXPECT_FALSE(doc.Parse("[1e400]", &error));
    EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
}

// What the fuzzer found within seconds: a double past int64_t's range converted to it (undefined),
// and an unsigned 64-bit value read as -1.
TEST(JsonNumbers, OutOfRangeWholeNumbersAreNoIntegers) {
    struct Case {
        const char* text;
        bool integer;
        // What asInt returns even when isInteger is false: values past the range stop at the
        // nearer end of int64_t, and 2.5 gives 2. A whole value written with a fraction, such as
        // -3.0, still counts as an integer.
        int64_t value;
    };
    const Case cases[] = {
        {"[42]", true, 42},
        {"[-3.0]", true, -3},
        {"[4.2e201]", false, INT64_MAX},
        {"[-4.2e201]", false, INT64_MIN},
        {"[9223372036854775807]", true, INT64_MAX},
        {"[18446744073709551615]", false, INT64_MAX},
        {"[9.3e18]", false, INT64_MAX},
        {"[2.5]", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument doc;
        std::string error;
        ASSERT_TRUE(doc.Parse(c.text, &error)) << error;
        EXPECT_EQ(doc.root()[0].isInteger(), c.integer);
        EXPECT_EQ(doc.root()[0].asInt(), c.value);
    }
}

TEST_F(HostileFixture, NamesThatClimbOutOfTheAssetsAreRefused) {
    // All three files hold valid content, so if a name got through, the load could succeed and an
    // object called Evil would show up in the search below.
    outside.Write("evil.json", R"({"objects": [{"name": "Evil"}]})");
    outside.Write("tmpl.json", R"({"name": "Evil"})");
    outside.Write("data.json", R"({})");
    const std::string scene = Climb("scenes", "evil.json");
    // Checks the test's own premise. rfind with position 0 can match only at the start, so this
    // asks whether the name begins with "../".
    ASSERT_EQ(scene.rfind("../", 0), 0u) << scene;
    const std::string tmpl = Climb("templates", "tmpl.json");
    // This scene has an ordinary name, but its content names a template outside the assets, so
    // names read from files must be checked as well as names passed in by callers.
    assets.Write("scenes/UsesEvil.json", R"({"objects": [{"template": ")" + tmpl + R"("}]})");

    LogCapture log;
    EXPECT_FALSE(engine->engine->scenes().LoadNow(scene));
    EXPECT_TRUE(log.Contains("Scene '" + scene + "' couldn't be loaded: it is not a scene name")) << scene;
    EXPECT_FALSE(engine->engine->scenes().LoadNow("UsesEvil"));
    EXPECT_TRUE(log.Contains("Template '" + tmpl + "' is not a resource name"));
    std::string error;
    EXPECT_EQ(Resources::LoadTemplate(tmpl, &error), nullptr);
    // The same file by absolute path, without any "..". The error checked next comes from this
    // call.
    EXPECT_EQ(Resources::LoadTemplate("/" + (outside.path() / "tmpl").string(), &error), nullptr);
    EXPECT_NE(error.find("is not a resource name"), std::string::npos) << error;
    EXPECT_FALSE(Resources::LoadAsset<Nothing>(Climb("data", "data.json"), &error));
    EXPECT_NE(error.find("is not a resource name"), std::string::npos) << error;
    EXPECT_EQ(FindObject("Evil"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Home");

    // One name for each rule: empty, an empty segment, a "." segment, a ".." segment, a backslash,
    // a control character and a leading slash.
    for (const char* bad : {"", "a//b", "./a", "a/..", "a\\b", "a\nb", "/etc/passwd"})
        EXPECT_FALSE(Resources::IsSafeName(bad)) << bad;
    // Two dots inside a longer segment, as in "c..d", are allowed. Only a segment that is exactly
    // ".." climbs, so a plain search for ".." would refuse too much.
    for (const char* good : {"Player/Fighter1", "Level_Dock", "a.b/c..d"})
        EXPECT_TRUE(Resources::IsSafeName(good)) << good;
}

TEST_F(HostileFixture, ALayerNumberPastIntsRangeNamesNoLayer) {
    // 2^32 + 5 once wrapped into layer 5.
    assets.Write("scenes/Wrap.json", R"({"objects": [{"name": "W", "layer": 4294967301}]})");
    LogCapture log;
    EXPECT_FALSE(engine->engine->scenes().LoadNow("Wrap"));
    // The message has to show the number as written in the file, not a value already narrowed to
    // int.
    EXPECT_TRUE(log.Contains("unknown layer 4294967301"));
    EXPECT_EQ(FindObject("W"), nullptr);
}

TEST_F(HostileFixture, ADirectoryWhereASceneShouldBeIsReportedAsSuch) {
    // create_directories makes a folder whose name ends in .json, so the path exists and a mere
    // existence check would pass.
    fs::create_directories(assets.path() / "scenes" / "Dir.json");
    LogCapture log;
    EXPECT_FALSE(engine->engine->scenes().LoadNow("Dir"));
    EXPECT_TRUE(log.Contains("Dir.json is a directory, not a scene file"));
    // This would be the complaint about an empty text, a sign that the directory had been read as
    // if it were a file.
    EXPECT_FALSE(log.Contains("unexpected end of input"));
    auto op = SceneManager::LoadSceneAsync("Dir");
    engine->engine->RunFrames(2);
    // A background load that fails must still finish, or code waiting for isDone would wait
    // forever.
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Home");
    JsonDocument doc;
    std::string error;
    EXPECT_FALSE(doc.ParseFile((assets.path() / "scenes" / "Dir.json").string(), &error));
    EXPECT_NE(error.find("is a directory, not a file"), std::string::npos) << error;
}

TEST_F(HostileFixture, DeepObjectTreesAreRefusedWhereTheyWouldBeMade) {
    // 50,000-deep children crashed the loader; past the JSON limit the file is refused unread.
    assets.Write("scenes/Abyss.json", R"({"objects": [)" + Chain(50000) + "]}");
    // Within the JSON limit but past the object limit through templates: 60 levels, then 60 more.
    assets.Write("templates/Tall.json", Chain(60));
    // Each level above the leaf costs two JSON levels, an object and its array: Chain(60) is 59 *
    // 2 + 1 = 119 deep, under 128. Here 49 objects stand above the leaf, which Tall replaces with
    // 60 more, making 109 objects, over the limit of 100.
    assets.Write("templates/Taller.json", Chain(50, R"({"template": "Tall"})"));
    assets.Write("scenes/Tower.json", R"({"objects": [{"template": "Taller"}]})");
    LogCapture log;
    EXPECT_FALSE(engine->engine->scenes().LoadNow("Abyss"));
    EXPECT_TRUE(log.Contains("nested deeper than 128 levels")) << log.Lines().front().text;
    EXPECT_FALSE(engine->engine->scenes().LoadNow("Tower"));
    // The error names the file that holds the offending reference, not the scene that began the
    // load.
    EXPECT_TRUE(log.Contains("Taller.json")) << log.Lines().back().text;
    EXPECT_TRUE(log.Contains("template 'Tall' here would nest objects deeper than 100 levels"));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Home");

    // At run time: a copy under a deep parent, and re-parenting a tall subtree.
    GameObject* tall = Resources::LoadTemplate("Tall");
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->transform()->subtreeHeight(), 60);
    GameObject* first = Instantiate(tall);
    // Each object in Tall has at most one child, so following the first child reaches the deepest
    // one. Depth counts from 1 at the root, hence 60 at the leaf.
    Transform* leaf = first->transform();
    while (leaf->childCount() > 0)
        leaf = leaf->GetChild(0);
    EXPECT_EQ(leaf->depth(), 60);
    // The Tower load has already logged the same phrase, so without clearing, the check after the
    // next copy would pass on the old line.
    log.Clear();
    EXPECT_EQ(Instantiate(tall, leaf), nullptr);
    EXPECT_TRUE(log.Contains("would nest objects deeper than 100 levels"));
    GameObject* second = Instantiate(tall);
    // 60 levels above plus 60 in the subtree would make 120. SetParent refuses the move and leaves
    // the object a root.
    second->transform()->SetParent(leaf);
    EXPECT_EQ(second->transform()->parent(), nullptr);
    EXPECT_TRUE(log.Contains("cannot be placed under 'Leaf': objects would nest deeper than 100 levels"));
    GameObject* small = GameObject::Create("Small");
    // The limit applies to the total, not to the parent: one more object under the same leaf makes
    // 61 and is accepted.
    small->transform()->SetParent(leaf);
    EXPECT_EQ(small->transform()->depth(), 61);
}
