// What the game registers with the program (run conditions, wired options) and the trace file.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "app/GameLink.h"

namespace kezo::app {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AppGameLink, UntilConditionsAreFoundByNameAndReplaced) {
    RegisterUntilCondition("app-test-flag", false, [](const std::string&) { return false; });
    RegisterUntilCondition("app-test-flag", true, [](const std::string& arg) { return arg == "yes"; });
    const UntilEntry* entry = FindUntilCondition("app-test-flag");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->needsArgument);
    EXPECT_TRUE(entry->condition("yes"));
    EXPECT_FALSE(entry->condition("no"));
    EXPECT_EQ(FindUntilCondition("app-test-missing"), nullptr);
    auto names = UntilConditionNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "app-test-flag"), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(AppGameLink, DeclaredOptionsCountAsWired) {
    EXPECT_FALSE(IsOptionWired("--app-test-option"));
    DeclareWiredOption("--app-test-option");
    EXPECT_TRUE(IsOptionWired("--app-test-option"));
}

TEST(AppGameLink, TraceLinesCarryFrameTimeEventAndFields) {
    kezo::testing::TestEngine engine;
    kezo::testing::TempDir dir;
    const std::string path = (dir.path() / "trace.jsonl").string();
    EXPECT_FALSE(Trace::enabled());
    Trace::Event("before-open");  // dropped: no file yet
    std::string error;
    ASSERT_TRUE(Trace::Open(path, &error)) << error;
    EXPECT_TRUE(Trace::enabled());
    engine->RunFrames(3);
    Trace::Event("hit", {{"target", "Enemy \"1\""}, {"damage", 12}, {"health", 0.5f}, {"dead", false}});
    Trace::Event("level-complete");
    Trace::Close();
    EXPECT_FALSE(Trace::enabled());
    Trace::Event("after-close");
    EXPECT_EQ(ReadAll(path),
              "{\"frame\":3,\"time\":0.05,\"event\":\"hit\",\"target\":\"Enemy \\\"1\\\"\","
              "\"damage\":12,\"health\":0.5,\"dead\":false}\n"
              "{\"frame\":3,\"time\":0.05,\"event\":\"level-complete\"}\n");
}

TEST(AppGameLink, TraceToAnUnwritablePathIsReported) {
    std::string error;
    EXPECT_FALSE(Trace::Open("/nonexistent/kezo/trace.jsonl", &error));
    EXPECT_EQ(error, "/nonexistent/kezo/trace.jsonl: cannot be created for the trace");
    EXPECT_FALSE(Trace::enabled());
}

}  // namespace
}  // namespace kezo::app
