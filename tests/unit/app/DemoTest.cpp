// The demo's tap on level 1: its x follows the shipped job's level count, and a count in the data
// file that is no usable whole number is reported and replaced by the default, never cast.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "app/Demo.h"
#include "platform/core/Log.h"

namespace {

namespace kp = kezo::platform;
using kezo::testing::TempDir;

// The button x of a grid of `levels` (eight a row at most), as the level selection lays it out.
int ButtonX(int levels) {
    const int columns = levels < 8 ? levels : 8;
    return static_cast<int>((960.0 - (columns * 130 + (columns - 1) * 24) / 2.0 + 65.0) * 2.0 / 3.0 + 0.5);
}

TEST(Demo, TheLevelOneTapFollowsTheLevelCountAndUnusableCountsAreReported) {
    struct Case {
        const char* what;
        std::string gameSelect;   // JSON text, "" to leave the member out
        std::string numberLevel;  // of every job
        int levels;               // the count the tap is placed for
        const char* reported;     // part of the message, or "" for none
    };
    const Case cases[] = {
        {"three levels", "1", "3", 3, ""},
        {"no members", "", "", 30, ""},
        {"a huge level count", "1", "4294967299", 30,
         "NumberLevel: 4294967299 is not a whole number from 1 to 1000"},
        {"a negative level count", "1", "-5", 30, "NumberLevel: -5 is not a whole number from 1 to 1000"},
        {"a fraction", "1", "2.5", 30, "NumberLevel: 2.5 is not a whole number"},
        {"text", "1", "\"six\"", 30, "NumberLevel: \"six\" is not a whole number"},
        {"a huge job number", "4294967296", "3", 3,
         "gameSelect: 4294967296 is not a whole number from 0 to 1"},
        {"a negative job number", "-1", "5", 5, "gameSelect: -1 is not a whole number from 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir assets;
        const std::string setting = c.numberLevel.empty() ? "{}" : "{\"NumberLevel\": " + c.numberLevel + "}";
        std::string root = "{";
        if (!c.gameSelect.empty()) root += "\"gameSelect\": " + c.gameSelect + ", ";
        root += "\"myReskinJob\": [{\"myReskin_Job_Setting\": " + setting +
                "}, {\"myReskin_Job_Setting\": " + setting + "}]}";
        assets.Write("data/LevelData.json", root);
        kp::LogCapture log;
        EXPECT_EQ(kezo::app::LevelOneButtonX(assets.str()), ButtonX(c.levels));
        if (*c.reported) {
            EXPECT_EQ(log.CountContaining(c.reported), 1);
            EXPECT_EQ(log.CountContaining("the demo takes"), 1);
        } else {
            EXPECT_EQ(log.CountContaining("kezo --demo"), 0);
        }
    }
}

}  // namespace
