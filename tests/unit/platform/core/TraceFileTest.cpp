// The platform's trace file: one JSON line an event, written while a file is open.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "platform/core/Trace.h"

namespace kezo::platform {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    // Copies the file byte for byte, line ends included; a file that cannot be opened gives an
    // empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CoreTrace, TraceLinesCarryFrameTimeEventAndFields) {
    kezo::testing::TestEngine engine;
    kezo::testing::TempDir dir;
    const std::string path = (dir.path() / "trace.jsonl").string();
    EXPECT_FALSE(Trace::enabled());
    Trace::Event("before-open");  // dropped: no file yet
    std::string error;
    ASSERT_TRUE(Trace::Open(path, &error)) << error;
    EXPECT_TRUE(Trace::enabled());
    engine->RunFrames(3);
    // The quotes inside the name check escaping, and the four value types check that text, whole
    // numbers, fractions and booleans are each written as JSON.
    Trace::Event("hit", {{"target", "Enemy \"1\""}, {"damage", 12}, {"health", 0.5f}, {"dead", false}});
    Trace::Event("level-complete");
    Trace::Close();
    EXPECT_FALSE(Trace::enabled());
    Trace::Event("after-close");
    // Three frames of 1/60 s give the time 0.05. Comparing the whole file also proves that the
    // events sent before opening and after closing left no line, and that fields keep their given
    // order.
    EXPECT_EQ(ReadAll(path),
              "{\"frame\":3,\"time\":0.05,\"event\":\"hit\",\"target\":\"Enemy \\\"1\\\"\","
              "\"damage\":12,\"health\":0.5,\"dead\":false}\n"
              "{\"frame\":3,\"time\":0.05,\"event\":\"level-complete\"}\n");
}

TEST(CoreTrace, TraceToAnUnwritablePathIsReported) {
    std::string error;
    // The folder does not exist, so the file cannot be created, and tracing must stay off
    // afterwards.
    EXPECT_FALSE(Trace::Open("/nonexistent/kezo/trace.jsonl", &error));
    EXPECT_EQ(error, "/nonexistent/kezo/trace.jsonl: cannot be created for the trace");
    EXPECT_FALSE(Trace::enabled());
}

}  // namespace
}  // namespace kezo::platform
