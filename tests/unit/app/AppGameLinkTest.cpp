// What the game registers with the program: run conditions found by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/GameLink.h"

namespace kezo::app {
namespace {

// Registers a run condition twice under one name and looks it up, to show that the later
// registration replaces the flag, help text and function of the earlier one, and that an unknown
// name gives null.
TEST(AppGameLink, UntilConditionsAreFoundByNameAndReplaced) {
    RegisterUntilCondition("app-test-flag", false, "", [](const std::string&) { return false; });
    RegisterUntilCondition("app-test-flag", true, "a test flag",
                           [](const std::string& arg) { return arg == "yes"; });
    const UntilEntry* entry = FindUntilCondition("app-test-flag");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->needsArgument);
    EXPECT_EQ(entry->help, "a test flag");
    EXPECT_TRUE(entry->condition("yes"));
    EXPECT_FALSE(entry->condition("no"));
    EXPECT_EQ(FindUntilCondition("app-test-missing"), nullptr);
    std::vector<std::string> names;
    for (const UntilEntry* until : UntilConditions())
        names.push_back(until->name);
    EXPECT_NE(std::find(names.begin(), names.end(), "app-test-flag"), names.end());
    // The list comes back ordered by name, so its order does not depend on which condition was
    // registered first.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

}  // namespace
}  // namespace kezo::app
